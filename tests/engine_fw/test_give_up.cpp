// Giving up a download before the end: a unit this run sent to its boot loader is sent back to
// its application, unless the download was already asked for; a unit found in its boot loader
// is left there.
#include "engine_fw/EngineFixture.h"

namespace cv::test {
namespace {

using ::testing::ElementsAre;
using Leave = CFirmwareEngine::Leave;
using Outcome = CFirmwareEngine::ReturnOutcome;

class GiveUpTest : public FirmwareEngineTest {
 protected:
  // The unit answered as its application, was sent to its boot loader, and identified itself
  // there with its five values.
  void SwitchAndFind() {
    unit.inBootLoader = false;
    serial.presentPorts.insert(kPorts[0]);
    page1Id = AddPage(page1, UM_REG_DOWNLOAD_PAGE1);
    ASSERT_TRUE(ReachKeepAlive());
    ASSERT_TRUE(unit.inBootLoader);
  }
  // Page 2 has read the unit again and handed over an image.
  void OnPageTwoWith(std::size_t imageBytes) {
    frame.pageIndex = 1;
    page2Id = AddPage(page2, UM_REG_DOWNLOAD_PAGE2);
    ASSERT_TRUE(ReachKeepAlive());
    LoadImage(Pattern(imageBytes), "2.03", "2020-01-31");
  }
  // Commands the unit received from index `from` on.
  std::vector<std::string> CommandsFrom(std::size_t from) const {
    return {unit.commands.begin() + static_cast<long>(from), unit.commands.end()};
  }
};

TEST_F(GiveUpTest, AUnitThisRunSwitchedGoesBackToItsApplication) {
  SwitchAndFind();
  const std::size_t before = unit.commands.size();
  EXPECT_EQ(engine.GiveUp(), Leave::kReturning);
  EXPECT_EQ(frame.Status(), CFirmwareEngine::kReturningText);
  EXPECT_EQ(engine.ReturnState(), Outcome::kPending);
  ASSERT_TRUE(AdvanceUntil([this] { return engine.ReturnState() != Outcome::kPending; }, 5000));
  EXPECT_EQ(engine.ReturnState(), Outcome::kReturned);
  EXPECT_EQ(frame.Status(), CFirmwareEngine::kReturnedText);
  EXPECT_THAT(CommandsFrom(before), ElementsAre("(JumpAP)"));
  EXPECT_TRUE(unit.applicationStarted);
  EXPECT_FALSE(serial.isOpen);
  // Nothing more goes out: no probe, no new jump to the boot loader.
  loop.Advance(10000);
  EXPECT_EQ(unit.commands.size(), before + 1);
  EXPECT_EQ(engine.GiveUp(), Leave::kAsFound);
}

// Cancelled on page 3 before its first tick asked for the download: the run is called off.
TEST_F(GiveUpTest, TheRunIsCalledOffBeforeTheDownloadIsAskedFor) {
  SwitchAndFind();
  OnPageTwoWith(300);
  const std::size_t before = unit.commands.size();
  frame.pageIndex = 2;
  const WindowId id = loop.AddWindow(page3, engine.Window());
  loop.Post(id, UM_REG_DOWNLOAD_PAGE3, id);
  loop.RunPending();
  EXPECT_EQ(engine.GiveUp(), Leave::kReturning);
  ASSERT_TRUE(AdvanceUntil([this] { return engine.ReturnState() != Outcome::kPending; }, 5000));
  EXPECT_EQ(engine.ReturnState(), Outcome::kReturned);
  EXPECT_THAT(CommandsFrom(before), ElementsAre("(JumpAP)"));
  EXPECT_TRUE(unit.image.empty());
  EXPECT_TRUE(page3.Of(UM_LOG_LINE).empty()) << "no watchdog line after the return";
}

TEST_F(GiveUpTest, AfterTheDownloadWasAskedForTheUnitStaysInItsBootLoader) {
  SwitchAndFind();
  OnPageTwoWith(4096);
  StartRun();
  ASSERT_TRUE(AdvanceUntil([this] { return engine.DownloadRequested(); }));
  EXPECT_EQ(engine.GiveUp(), Leave::kInBootLoader);
  EXPECT_EQ(frame.Status(), CFirmwareEngine::kStaysInBootLoaderText);
  EXPECT_EQ(engine.ReturnState(), Outcome::kNone);
  EXPECT_FALSE(Timer(CFirmwareEngine::kReturnTimer));
  // The front end ends the engine now; until then the run goes on untouched.
  const std::size_t before = unit.commands.size();
  engine.Stop();
  loop.Advance(2000);
  EXPECT_EQ(unit.commands.size(), before);
  EXPECT_EQ(std::count(unit.commands.begin(), unit.commands.end(), "(JumpAP)"), 0);
  EXPECT_TRUE(unit.inBootLoader);
}

TEST_F(GiveUpTest, AUnitFoundInItsBootLoaderIsLeftThere) {
  serial.presentPorts.insert(kPorts[0]);
  page1Id = AddPage(page1, UM_REG_DOWNLOAD_PAGE1);
  ASSERT_TRUE(ReachKeepAlive());
  EXPECT_EQ(engine.GiveUp(), Leave::kAsFound);
  loop.Advance(3000);
  EXPECT_EQ(std::count(unit.commands.begin(), unit.commands.end(), "(JumpAP)"), 0);
  EXPECT_TRUE(unit.inBootLoader);
}

// Given up while the unit restarts into its boot loader: the engine waits for it, without
// sending it to the boot loader again, and then sends it back.
TEST_F(GiveUpTest, AUnitStillRestartingIsFoundAndSentBack) {
  unit.inBootLoader = false;
  serial.presentPorts.insert(kPorts[0]);
  page1Id = AddPage(page1, UM_REG_DOWNLOAD_PAGE1);
  ASSERT_TRUE(AdvanceUntil([this] { return frame.Status().rfind("Rebooting", 0) == 0; }));
  EXPECT_EQ(engine.GiveUp(), Leave::kReturning);
  ASSERT_TRUE(AdvanceUntil([this] { return engine.ReturnState() != Outcome::kPending; }, 12000));
  EXPECT_EQ(engine.ReturnState(), Outcome::kReturned);
  EXPECT_THAT(unit.commands, ElementsAre("(OpenUB)", "(JumpBP)", "(OpenUB)", "(JumpAP)"));
}

// Over TCP/IP the same; a unit that never acknowledges is given up after a few seconds.
TEST_F(GiveUpTest, OverTcpAnUnansweredReturnEndsWithinSeconds) {
  unit.inBootLoader = false;
  unit.unanswered.insert("(JumpAP)");
  ConnectTcp();
  ASSERT_TRUE(AdvanceUntil([this] { return tcp.connects.size() == 2; }, 8000));
  tcp.FinishConnect(true);
  ASSERT_TRUE(ReachKeepAlive());
  const std::uint64_t start = loop.Now();
  EXPECT_EQ(engine.GiveUp(), Leave::kReturning);
  ASSERT_TRUE(AdvanceUntil([this] { return engine.ReturnState() != Outcome::kPending; }, 10000));
  EXPECT_EQ(engine.ReturnState(), Outcome::kFailed);
  EXPECT_LE(loop.Now() - start, 3100u);
  EXPECT_EQ(frame.Status(), CFirmwareEngine::kNotReturnedText);
  EXPECT_EQ(tcp.sends.back(), "(JumpAP)");
  EXPECT_FALSE(tcp.IsOpen());
}

// A unit that answers as its application while the engine waits for it is where it should be:
// it is not sent to the boot loader again.
TEST_F(GiveUpTest, AUnitBackInItsApplicationIsNotSwitchedAgain) {
  unit.inBootLoader = false;
  serial.presentPorts.insert(kPorts[0]);
  page1Id = AddPage(page1, UM_REG_DOWNLOAD_PAGE1);
  ASSERT_TRUE(AdvanceUntil([this] { return frame.Status().rfind("Rebooting", 0) == 0; }));
  unit.inBootLoader = false;  // the jump did not take
  EXPECT_EQ(engine.GiveUp(), Leave::kReturning);
  ASSERT_TRUE(AdvanceUntil([this] { return engine.ReturnState() != Outcome::kPending; }, 12000));
  EXPECT_EQ(engine.ReturnState(), Outcome::kReturned);
  EXPECT_EQ(std::count(unit.commands.begin(), unit.commands.end(), "(JumpBP)"), 1);
  EXPECT_EQ(std::count(unit.commands.begin(), unit.commands.end(), "(JumpAP)"), 0);
}

}  // namespace
}  // namespace cv::test
