// cvctl flash keeps the computer awake for the transfer as the wizard does: run as a program
// whose system bus is a private one where logind is played by the test.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "FakeLogind.h"
#include "WizardFixtures.h"
#include "cli/ToolRunner.h"
#include "support/GuiHarness.h"

namespace cv::test {
namespace {

TEST(CvctlFlash, HoldsTheSleepLockWhileItFlashes) {
  CGuiHarness h;
  CFakeLogind logind;
  ASSERT_TRUE(logind.Started()) << logind.Error().toStdString();
  auto unit = h.StartPtyUnit(CSimUnit(SimModel::kCV3200, SimMode::kBootLoader));
  ASSERT_TRUE(unit);
  const auto image = TestImage(4096);
  const std::string file = WriteFirmware(h, "update.znf", "ZN-CV3200", "2.03", "2020-01-31", image);

  // The child's system bus is the private one.
  setenv("DBUS_SYSTEM_BUS_ADDRESS", logind.Address().toLocal8Bit().constData(), 1);
  std::atomic<bool> done{false};
  ToolResult result;
  std::thread tool([&] {
    result = RunTool(CVCTL_PATH, {"--port", unit->SlavePath(), "--timeout", "10", "flash", file});
    done = true;
  });
  int lockedLooks = 0;
  WaitFor([&] {
    if (logind.AnyHeld()) ++lockedLooks;
    return done.load();
  }, 120000);
  tool.join();
  unsetenv("DBUS_SYSTEM_BUS_ADDRESS");

  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(logind.Taken(), 1) << result.err;
  EXPECT_EQ(logind.LastWhat(), "sleep:idle");
  EXPECT_GT(lockedLooks, 0) << "the lock was held while blocks went out";
  EXPECT_FALSE(logind.AnyHeld());
  unit->WithUnit([&](CSimUnit& u) { EXPECT_EQ(u.Image(), Padded(image)); });
}

}  // namespace
}  // namespace cv::test
