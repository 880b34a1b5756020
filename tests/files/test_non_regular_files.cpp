// A path the user names for a firmware file or the settings file may be a FIFO, a device, a
// directory or a socket; reading it must neither hang nor touch it, and must say what it is.
// Also the writers' temporary files: a symbolic link planted where one is made is not followed.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>

#include "files/FirmwareBytes.h"
#include "files/FirmwareFile.h"
#include "files/RegularFile.h"
#include "files/SettingsFile.h"
#include "files/TempDir.h"

namespace cv {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

struct Special {
  const char* kind;  // as the reason names it
  std::function<fs::path(const fs::path& dir)> make;
};

std::vector<Special> SpecialFiles() {
  return {
      {"a FIFO",
       [](const fs::path& dir) {
         const fs::path p = dir / "f.znf";
         EXPECT_EQ(::mkfifo(p.c_str(), 0600), 0);
         return p;
       }},
      {"a character device", [](const fs::path&) { return fs::path("/dev/zero"); }},
      {"a directory",
       [](const fs::path& dir) {
         const fs::path p = dir / "d.znf";
         fs::create_directory(p);
         return p;
       }},
      {"a socket",
       [](const fs::path& dir) {
         const fs::path p = dir / "s.znf";
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un addr{};
         addr.sun_family = AF_UNIX;
         std::strncpy(addr.sun_path, p.c_str(), sizeof addr.sun_path - 1);
         EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
         ::close(fd);  // the socket file stays
         return p;
       }},
  };
}

// Runs read on another thread. Should it block (a FIFO opened for reading waits for a writer),
// the FIFO is opened for writing to let it go, and the test fails instead of hanging.
template <typename T>
std::optional<T> WithoutHanging(const fs::path& path, std::function<T()> read) {
  auto result = std::async(std::launch::async, std::move(read));
  if (result.wait_for(std::chrono::seconds(20)) == std::future_status::ready) return result.get();
  const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
  result.wait();
  if (writer >= 0) ::close(writer);
  return std::nullopt;
}

TEST(SpecialFiles, FirmwareReaderRefusesAnythingButARegularFile) {
  for (const auto& s : SpecialFiles()) {
    SCOPED_TRACE(s.kind);
    TempDir dir;
    const fs::path path = s.make(dir.Path());
    const auto read = WithoutHanging<FirmwareReadResult>(path, [&] { return ReadFirmwareFile(path); });
    ASSERT_TRUE(read) << "the reader blocked";
    EXPECT_EQ(read->error, FirmwareReadError::kCannotOpen);
    EXPECT_EQ(read->reason, path.string() + " is " + s.kind + ", not a regular file");
  }
}

TEST(SpecialFiles, SettingsReaderGivesTheDefaultsAndLeavesTheThingAlone) {
  for (const auto& s : SpecialFiles()) {
    if (std::string(s.kind) == "a character device") continue;  // not ours to create in /dev
    SCOPED_TRACE(s.kind);
    TempDir dir;
    const fs::path path = s.make(dir.Path());
    const auto type = fs::symlink_status(path).type();
    CSettingsFile file(path);
    const auto read = WithoutHanging<SettingsRecord>(path, [&] { return file.Read(); });
    ASSERT_TRUE(read) << "the reader blocked";
    EXPECT_EQ(EncodeSettings(*read), EncodeSettings(DefaultSettings()));
    EXPECT_EQ(fs::symlink_status(path).type(), type);
  }
}

// The format's limit holds for a file that really is that long: the image is refused from the
// header alone, so a sparse file of gigabytes costs nothing to look at.
TEST(SpecialFiles, AnImageOverTheLimitIsRefusedBeforeItIsRead) {
  TempDir dir;
  const fs::path path = dir.Path() / "huge.znf";
  auto bytes = test::FirmwareBytes("ZN-CV3200", 4);
  const auto size = static_cast<std::uint32_t>(kMaxFirmwareImageSize) + 1;
  for (int i = 0; i < 4; ++i) bytes[292 + i] = static_cast<std::uint8_t>(size >> (8 * i));
  bytes.resize(kFirmwareHeaderSize);
  test::WriteBytes(path, bytes);
  fs::resize_file(path, kFirmwareHeaderSize + size);  // sparse: the whole image is "there"
  const FirmwareReadResult read = ReadFirmwareFile(path);
  EXPECT_EQ(read.error, FirmwareReadError::kTooLarge) << read.reason;
  EXPECT_TRUE(read.image.Empty());
}

// A whole file up to the limit; one byte more tells the caller that it is longer, without the
// rest being read.
TEST(SpecialFiles, ReadingAWholeFileStopsOneByteAfterTheLimit) {
  TempDir dir;
  const fs::path path = dir.Path() / "list.txt";
  test::WriteBytes(path, std::vector<std::uint8_t>(100, 'x'));
  std::vector<std::uint8_t> bytes;
  std::string reason;
  for (const auto& [limit, expected] : {std::pair<std::size_t, std::size_t>{100, 100}, {1000, 100}, {10, 11}}) {
    ASSERT_TRUE(ReadRegularFile(path, limit, bytes, reason)) << reason;
    EXPECT_EQ(bytes.size(), expected) << "limit " << limit;
  }
  EXPECT_FALSE(ReadRegularFile(dir.Path() / "missing", 10, bytes, reason));
  EXPECT_NE(reason.find("Cannot open"), std::string::npos) << reason;
}

}  // namespace
}  // namespace cv
