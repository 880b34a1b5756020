// The settings file and a firmware file survive a kill -9 at any point of their writing: a
// writer process is killed mid-write many times, and afterwards the file is always a whole old
// or whole new version, never a torn one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <thread>

#include "ChildProcess.h"
#include "HttpBodyServer.h"
#include "TornWriterFiles.h"
#include "files/FirmwareFile.h"
#include "files/SettingsFile.h"

namespace cv::robust {
namespace {

namespace fs = std::filesystem;

class TornWrites : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/cvrobust-torn-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    m_dir = dir;
  }
  void TearDown() override { fs::remove_all(m_dir); }

  // Removes what a killed writer left beside the file; true when there was something, that is
  // when the kill came in the middle of a write.
  bool RemoveLeftovers(const fs::path& target) {
    bool any = false;
    for (const auto& entry : fs::directory_iterator(m_dir)) {
      if (entry.path() != target) {
        EXPECT_NE(entry.path().filename().string().find(".tmp."), std::string::npos) << entry.path();
        fs::remove(entry.path());
        any = true;
      }
    }
    return any;
  }

  bool TempFileBeside() const {
    for (const auto& entry : fs::directory_iterator(m_dir))
      if (entry.path().filename().string().find(".tmp.") != std::string::npos) return true;
    return false;
  }

  static bool WaitFor(const std::function<bool()>& done, int guardMs = 20000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(guardMs);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }

  // The file from the round before is already there, so only the writer's own word says that
  // its first write is done and it is in its loop; a kill before that would test nothing.
  static bool WaitUntilWriting(const CChildProcess& writer) {
    return WaitFor([&] { return writer.OutputSoFar().find("writing") != std::string::npos; });
  }

  fs::path m_dir;
  std::mt19937 m_random{20261213};
};

// Which of the two firmware versions the file holds whole; -1 for neither.
int FirmwareVersionIn(const fs::path& path) {
  const FirmwareReadResult read = ReadFirmwareFile(path);
  if (!read.Ok()) return -1;
  for (unsigned which : {0u, 1u}) {
    const FirmwareVersion v = FirmwareVersionOf(which);
    if (read.header.Version() == v.version && read.image.bytes == v.image) return static_cast<int>(which);
  }
  return -1;
}

TEST_F(TornWrites, TheSettingsFileIsAlwaysOneWholeRecord) {
  const fs::path path = m_dir / kSettingsFileName;
  const auto a = EncodeSettings(SettingsVersion(0));
  const auto b = EncodeSettings(SettingsVersion(1));
  int midWrite = 0;
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    CChildProcess writer(TORN_WRITER_PATH, {"settings", path.string()});
    ASSERT_TRUE(WaitUntilWriting(writer));
    std::this_thread::sleep_for(std::chrono::microseconds(m_random() % 20000));
    writer.Kill9();
    EXPECT_EQ(writer.Wait().signal, SIGKILL);
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const bool whole = std::equal(bytes.begin(), bytes.end(), a.begin(), a.end()) ||
                       std::equal(bytes.begin(), bytes.end(), b.begin(), b.end());
    ASSERT_TRUE(whole) << bytes.size() << " bytes, neither record";
    EXPECT_TRUE(CSettingsFile(path).Read().pathValid == 1);
    midWrite += RemoveLeftovers(path);
  }
  // The writer does nothing but write, so most kills land inside a write.
  EXPECT_GT(midWrite, 0);
  std::printf("settings: %d of 60 kills came in the middle of a write\n", midWrite);
}

TEST_F(TornWrites, AFirmwareFileIsAlwaysOneWholeFile) {
  const fs::path path = m_dir / "ZN-CV3200.znf";
  int midWrite = 0;
  int seen[2] = {0, 0};
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    CChildProcess writer(TORN_WRITER_PATH, {"firmware", path.string()});
    ASSERT_TRUE(WaitUntilWriting(writer));
    std::this_thread::sleep_for(std::chrono::microseconds(m_random() % 40000));
    writer.Kill9();
    EXPECT_EQ(writer.Wait().signal, SIGKILL);
    const int which = FirmwareVersionIn(path);
    ASSERT_NE(which, -1) << "a torn firmware file";
    ++seen[which];
    midWrite += RemoveLeftovers(path);
  }
  EXPECT_GT(midWrite, 0);
  std::printf("firmware: %d of 30 kills mid-write; found version 1.00 %d times, 2.00 %d times\n",
              midWrite, seen[0], seen[1]);
}

// The file `cvctl fetch` saves: killed as soon as its write has begun (its temporary file has
// appeared), a little later each time, the old file is still there whole, or the new one is.
TEST_F(TornWrites, AFetchedFirmwareFileIsTheOldOrTheNewOne) {
  const FirmwareVersion newer = FirmwareVersionOf(1);
  CHttpBodyServer server(EncodeFirmwareFile(*MakeFirmwareHeader("ZN-CV3200", newer.version, "2024-05-17",
                                                                newer.image.size()),
                                            newer.image));
  const fs::path path = m_dir / "ZN-CV3200.znf";
  const FirmwareVersion older = FirmwareVersionOf(0);
  int midWrite = 0;
  int completed = 0;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_TRUE(WriteFirmwareFile(path, "ZN-CV3200", older.version, "2024-05-17", older.image));
    CChildProcess fetch(CVCTL_PATH, {"fetch", "--model", "CV3200", "--server", server.Url(), "-o", path.string()});
    ASSERT_TRUE(WaitFor([&] { return TempFileBeside() || !fetch.Running(); }));
    if (fetch.Running()) {
      std::this_thread::sleep_for(std::chrono::microseconds(round * 250));
      fetch.Kill9();
      const ChildResult r = fetch.Wait();
      if (r.signal != SIGKILL) ++completed;
    } else {
      const ChildResult r = fetch.Wait();
      EXPECT_EQ(r.exitCode, 0) << r.err;
      ++completed;
    }
    const int which = FirmwareVersionIn(path);
    ASSERT_NE(which, -1) << "a torn firmware file";
    midWrite += RemoveLeftovers(path);
  }
  EXPECT_GT(midWrite, 0);
  std::printf("fetch: %d of 20 kills mid-write, %d runs finished first\n", midWrite, completed);
}

}  // namespace
}  // namespace cv::robust
