// cvctl flash stopped by a signal leaves the unit as it found it where it still can: a unit it
// sent to its boot loader goes back to its application until the download has been asked for,
// and stays in its boot loader after that. Over a pseudo-terminal and over loopback TCP.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "ChildProcess.h"
#include "files/FirmwareFile.h"
#include "sim/SimServer.h"
#include "support/SimReceived.h"

namespace cv::robust {
namespace {

namespace fs = std::filesystem;

enum class Transport { kPty, kTcp };

class CvctlLeaveUnit : public ::testing::TestWithParam<Transport> {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/cvrobust-leave-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    m_dir = dir;
  }
  void TearDown() override {
    m_server.reset();
    fs::remove_all(m_dir);
  }

  void StartUnit(int baud) {
    SimServerOptions options;
    options.transport = GetParam() == Transport::kPty ? SimServerOptions::Transport::kPty
                                                      : SimServerOptions::Transport::kTcp;
    options.restartDelayMs = 300;
    options.baud = baud;
    m_server = std::make_unique<CSimServer>(options, CSimUnit(SimModel::kCV3200, SimMode::kApplication));
    std::string error;
    ASSERT_TRUE(m_server->Start(&error)) << error;
  }
  std::vector<std::string> Args(std::vector<std::string> rest) const {
    std::vector<std::string> all;
    if (GetParam() == Transport::kPty) all = {"--port", m_server->SlavePath()};
    else all = {"--tcp", "127.0.0.1:" + std::to_string(m_server->Port())};
    all.insert(all.end(), {"--timeout", "5"});
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
  }
  std::string Firmware(std::size_t bytes) {
    const std::string path = (fs::path(m_dir) / "fw.znf").string();
    EXPECT_TRUE(WriteFirmwareFile(path, "ZN-CV3200", "2.20", "2024-05-06", std::vector<std::uint8_t>(bytes, 0x3C)));
    return path;
  }
  std::vector<std::string> Received() { return test::ReceivedBy(*m_server); }
  long Count(const std::string& command) { return test::TimesReceived(*m_server, command); }

  std::string m_dir;
  std::unique_ptr<CSimServer> m_server;
};

// Stopped while the unit restarts into its boot loader: cvctl finds it again and sends it back.
TEST_P(CvctlLeaveUnit, StoppedBeforeTheDownloadTheUnitIsReturnedToItsApplication) {
  StartUnit(0);
  CChildProcess child(CVCTL_PATH, Args({"flash", Firmware(3 * 256)}));
  ASSERT_TRUE(child.Started());
  ASSERT_TRUE(Await([&] { return Count("(JumpBP)") == 1; }));
  ::kill(child.Pid(), SIGINT);
  const ChildResult r = child.Wait(60);
  EXPECT_EQ(r.exitCode, 130) << r.err;
  EXPECT_NE(r.err.find("cvctl: interrupted: The unit was returned to its application\n"), std::string::npos) << r.err;
  const auto received = Received();
  const auto jump = std::find(received.begin(), received.end(), "(JumpBP)");
  ASSERT_NE(jump, received.end());
  // After the jump: the boot loader is found and sent back at once; no read, no download.
  std::vector<std::string> after(jump + 1, received.end());
  after.erase(std::remove_if(after.begin(), after.end(),
                             [](const std::string& c) { return c == "(OpenUB)" || c == "(OpenIP)" ||
                                                               c.starts_with("SEQN"); }),
              after.end());
  EXPECT_EQ(after, std::vector<std::string>{"(JumpAP)"});
  // It restarts into its application once the acknowledgement is out.
  EXPECT_TRUE(Await([&] { return m_server->WithUnit([](CSimUnit& u) { return u.Mode() == SimMode::kApplication; }); }));
  m_server->WithUnit([](CSimUnit& u) { EXPECT_EQ(u.BlocksReceived(), 0); });
}

// Stopped during the transfer: the download was asked for, so the unit stays in its boot loader.
TEST_P(CvctlLeaveUnit, StoppedAfterTheDownloadBeganTheUnitStaysInItsBootLoader) {
  StartUnit(19200);
  CChildProcess child(CVCTL_PATH, Args({"flash", Firmware(40 * 256)}));
  ASSERT_TRUE(child.Started());
  ASSERT_TRUE(Await([&] { return m_server->WithUnit([](CSimUnit& u) { return u.BlocksReceived(); }) >= 1; }));
  ::kill(child.Pid(), SIGTERM);
  const ChildResult r = child.Wait(60);
  EXPECT_EQ(r.exitCode, 143) << r.err;
  EXPECT_NE(r.err.find("cvctl: interrupted: the unit is in its boot loader: run flash again\n"), std::string::npos)
      << r.err;
  EXPECT_EQ(Count("(JumpAP)"), 0);
  m_server->WithUnit([](CSimUnit& u) { EXPECT_EQ(u.Mode(), SimMode::kBootLoader); });
}

INSTANTIATE_TEST_SUITE_P(Links, CvctlLeaveUnit, ::testing::Values(Transport::kPty, Transport::kTcp),
                         [](const auto& p) { return p.param == Transport::kPty ? "Pty" : "Tcp"; });

}  // namespace
}  // namespace cv::robust
