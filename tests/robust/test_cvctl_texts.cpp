// cvctl and a firmware file whose version or release date cannot be written into the unit: the
// file is refused with the reason before anything is sent, and no such file can be packed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "files/FirmwareFile.h"
#include "sim/SimServer.h"

namespace cv::robust {
namespace {

namespace fs = std::filesystem;

class CvctlFirmwareTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the XXXXXX in place, so each test gets a fresh directory, and TearDown
    // removes it whole.
    char dir[] = "/tmp/cvrobust-texts-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    m_dir = dir;
  }
  void TearDown() override { fs::remove_all(m_dir); }

  // A file whose header holds the texts as given, written byte by byte.
  std::string BadFile(const std::string& version, const std::string& date) {
    // Starts from a valid header for a 600-byte image of 0x5A bytes, so every field other than the
    // two texts stays consistent.
    const auto header = MakeFirmwareHeader("ZN-CV3200", "1.00", "2020-01-01", 600);
    std::vector<std::uint8_t> image(600, 0x5A);
    auto bytes = EncodeFirmwareFile(*header, image);
    // Zeroes the 5 bytes from offset 17 and the 11 from offset 22 before copying. With a 4-byte
    // version such as "2.0)" and a 10-byte date such as "2020-01-31", each text fits inside its
    // span and the bytes left over are zero.
    std::memset(bytes.data() + 17, 0, 5);
    std::memset(bytes.data() + 22, 0, 11);
    std::memcpy(bytes.data() + 17, version.data(), version.size());
    std::memcpy(bytes.data() + 22, date.data(), date.size());
    const std::string path = (m_dir / "bad.znf").string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  fs::path m_dir;
};

TEST_F(CvctlFirmwareTexts, FlashAndInspectRefuseTheFileAndSendNothing) {
  SimServerOptions options;
  options.restartDelayMs = 100;
  CSimServer server(options, CSimUnit(SimModel::kCV3200, SimMode::kBootLoader));
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;

  struct Case {
    std::string version, date, shown;
  };
  // Each case puts one bad character in either the version or the date. The third field is how the
  // error must name it: quoted when printable, in hex for a carriage return.
  for (const Case& c : {Case{"2.0)", "2020-01-31", "')'"}, Case{"2.03", "2020<01", "'<'"},
                        Case{"2\r3", "2020-01-31", "0x0D"}}) {
    SCOPED_TRACE(c.shown);
    const std::string file = BadFile(c.version, c.date);
    const ChildResult inspect = RunProgram(CVCTL_PATH, {"inspect", file});
    // inspect is given no port, so its refusal comes from reading the file alone. flash must end
    // with the same code 4 before it talks to the simulated boot loader.
    EXPECT_EQ(inspect.exitCode, 4);
    EXPECT_NE(inspect.err.find(c.shown), std::string::npos) << inspect.err;

    const ChildResult flash =
        RunProgram(CVCTL_PATH, {"--port", server.SlavePath(), "--timeout", "5", "flash", file});
    EXPECT_EQ(flash.exitCode, 4) << flash.err;
    EXPECT_NE(flash.err.find(c.shown), std::string::npos) << flash.err;
  }
  // Checked once, after all three flash runs. The unit shows no received entry, no blocks and no
  // stored version, so no case sent it anything.
  server.WithUnit([](CSimUnit& unit) {
    for (const SimTraceEntry& e : unit.Trace()) {
      EXPECT_NE(e.kind, SimTraceEntry::Kind::kReceived) << "the unit was sent " << e.text;
    }
    EXPECT_EQ(unit.BlocksReceived(), 0);
    EXPECT_EQ(unit.StoredVersion(), "");
  });
}

TEST_F(CvctlFirmwareTexts, PackRefusesATextThatCouldNotBeWritten) {
  const std::string image = (m_dir / "image.bin").string();
  std::ofstream(image, std::ios::binary) << std::string(100, 'x');
  const std::string out = (m_dir / "out.znf").string();
  // Each pair has one text with a character the header cannot take. The run must exit with 2, say
  // why, and leave no output file behind.
  for (const auto& [version, date] : {std::pair{"2(3", "2020-01-01"}, std::pair{"2.03", "2020]01"}}) {
    const ChildResult r = RunProgram(CVCTL_PATH, {"pack", image, "--device", "ZN-CV3200", "--version",
                                                  version, "--date", date, "-o", out});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_FALSE(r.err.empty());
    EXPECT_FALSE(fs::exists(out));
  }
  // The same command with valid texts must succeed and give a readable file. This shows the
  // refusals came from the texts and not from the other arguments.
  const ChildResult good = RunProgram(
      CVCTL_PATH, {"pack", image, "--device", "ZN-CV3200", "--version", "2.03", "--date", "2020-01-01", "-o", out});
  EXPECT_EQ(good.exitCode, 0) << good.err;
  EXPECT_TRUE(ReadFirmwareFile(out).Ok());
}

}  // namespace
}  // namespace cv::robust
