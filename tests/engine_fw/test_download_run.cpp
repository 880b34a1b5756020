// The download run: "(DownFW)", the block transfer, the version and date written back, the jump
// to the application, and how the run ends when the unit does not keep up its part.
#include "engine_fw/EngineFixture.h"

namespace cv::test {
namespace {

using ::testing::ElementsAre;

struct RunCase {
  std::size_t size;
  bool tcp;
};
void PrintTo(const RunCase& c, std::ostream* os) {
  *os << c.size << " bytes over " << (c.tcp ? "TCP/IP" : "USB");
}

class DownloadRun : public FirmwareEngineTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(DownloadRun, UpdatesTheUnitAndCompletes) {
  const RunCase rc = GetParam();
  if (rc.tcp) {
    ConnectTcp();
    ASSERT_TRUE(ReachKeepAlive());
    frame.pageIndex = 1;
    page2Id = AddPage(page2, UM_REG_DOWNLOAD_PAGE2);
    ASSERT_TRUE(ReachKeepAlive());
    LoadImage(Pattern(rc.size), "2.03", "2020-01-31");
  } else {
    ConnectWithImage(Pattern(rc.size));
  }
  const auto commandsBefore = unit.commands.size();
  StartRun();
  EXPECT_FALSE(Timer(CFirmwareEngine::kConversationTimer));
  ASSERT_TRUE(AdvanceUntil([this] { return engine.Completed(); }));
  loop.RunPending();

  EXPECT_EQ(unit.image, Padded(image));
  EXPECT_EQ(unit.storedVersion, "2.03");
  EXPECT_EQ(unit.storedDate, "2020-01-31");
  EXPECT_TRUE(unit.applicationStarted);
  std::vector<std::string> runCommands(unit.commands.begin() + commandsBefore, unit.commands.end());
  EXPECT_THAT(runCommands, ElementsAre("(DownFW)", "(SaveAV<2.03>)", "(SaveRD<2020-01-31>)",
                                       "(JumpAP)"));
  // The trace sees every command and none of the transfer's bytes.
  EXPECT_EQ(traceSent.size(), unit.commands.size());

  const int blocks = static_cast<int>((rc.size + 255) / 256);
  ASSERT_EQ(page3.Of(UM_TRANSFER_START).size(), 1u);
  EXPECT_EQ(page3.Of(UM_TRANSFER_START)[0].wParam, static_cast<WParam>(blocks));
  const auto progress = page3.Of(UM_TRANSFER_PROGRESS);
  ASSERT_EQ(progress.size(), static_cast<std::size_t>(blocks));
  for (int b = 0; b < blocks; ++b) {
    EXPECT_EQ(progress[b].wParam, static_cast<WParam>(b + 1));
    EXPECT_EQ(progress[b].lParam, b + 1 < blocks ? (b + 1) * 256 : 0);
  }
  EXPECT_THAT(LogLines(), ElementsAre("Firmware Download Completed!!!\r\n"));
  // The end names itself on the status line and tells page 3 the version the unit now holds.
  ASSERT_FALSE(frame.statusTexts.empty());
  EXPECT_EQ(frame.statusTexts.back(), "Firmware Download Completed!!!");
  ASSERT_EQ(page3.Of(UM_UPDATE_FINISHED).size(), 1u);
  EXPECT_EQ(page3.Of(UM_UPDATE_FINISHED)[0].text, "2.03");

  // Only Finish (and Cancel) are left; the links are closed and every timer has stopped.
  EXPECT_THAT(frame.back, ElementsAre(false));
  EXPECT_EQ(frame.finish, (std::vector<bool>{false, true}));
  EXPECT_FALSE(serial.isOpen);
  EXPECT_FALSE(tcp.IsOpen());
  for (unsigned t : {1u, 2u, 3u, 4u, 10u}) EXPECT_FALSE(Timer(t)) << t;

  // A silent unit after completion is no failure.
  loop.Advance(10000);
  EXPECT_THAT(LogLines(), ElementsAre("Firmware Download Completed!!!\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Images, DownloadRun,
                         ::testing::Values(RunCase{1, false}, RunCase{300, false},
                                           RunCase{256, true}, RunCase{300, true}));

// Once the run has begun, the image and texts being written cannot be swapped underneath it.
TEST_F(FirmwareEngineTest, ImageHandedOverDuringTheRunIsIgnored) {
  ConnectWithImage(Pattern(300));
  const auto original = image;
  StartRun();
  std::vector<std::uint8_t> other(600, 0xEE);
  char otherVersion[5] = "9.99";
  loop.Post(page2Id, UM_FIRMWARE_IMAGE, other.size(), reinterpret_cast<LParam>(other.data()));
  loop.Post(page2Id, UM_SET_VERSION_TEXT, PassBuffer(otherVersion));
  ASSERT_TRUE(AdvanceUntil([this] { return engine.Completed(); }));
  EXPECT_EQ(unit.image, Padded(original));
  EXPECT_EQ(unit.storedVersion, "2.03");
}

// A finishing command left unacknowledged: 20 ticks, then the link is lost and Back is offered
// again. "OKAY" does not acknowledge the jump to the application.
struct FinishFault {
  const char* name;
  const char* command;
  const char* reply;  // nullptr: never answered
};
void PrintTo(const FinishFault& f, std::ostream* os) { *os << f.name; }

class FinishingFault : public FirmwareEngineTest,
                       public ::testing::WithParamInterface<FinishFault> {};

TEST_P(FinishingFault, LosesTheLinkAndOffersBack) {
  const FinishFault f = GetParam();
  if (f.reply) {
    unit.replyOverride[f.command] = f.reply;
  } else {
    unit.unanswered.insert(f.command);
  }
  ConnectWithImage(Pattern(40));
  StartRun();
  ASSERT_TRUE(AdvanceUntil([this, &f] { return unit.commands.back() == f.command; }));
  loop.Advance(20 * 50);
  EXPECT_TRUE(Timer(CFirmwareEngine::kFinishTimer));
  EXPECT_TRUE(serial.isOpen);
  loop.Advance(50);
  EXPECT_FALSE(Timer(CFirmwareEngine::kFinishTimer));
  EXPECT_FALSE(serial.isOpen);
  EXPECT_EQ(frame.Status(), "Disconnected!!! Check the Cable Connection");
  EXPECT_EQ(frame.back.back(), true);
  EXPECT_EQ(frame.finish.back(), false);
  EXPECT_EQ(Period(CFirmwareEngine::kConversationTimer), 50u);
  EXPECT_FALSE(engine.Completed());
  // The run stopped at the step that was not acknowledged: nothing was sent after it, and the
  // unit was never told to start its application.
  EXPECT_EQ(unit.commands.back(), f.command);
  EXPECT_FALSE(unit.applicationStarted);
  loop.RunPending();
  EXPECT_EQ(page1.Of(UM_LINK_LOST).size(), 1u);
  EXPECT_EQ(page2.Of(UM_LINK_LOST).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, FinishingFault,
    ::testing::Values(FinishFault{"JumpApOkay", "(JumpAP)", "(OKAY)"},
                      FinishFault{"SaveRdSilent", "(SaveRD<2020-01-31>)", nullptr},
                      FinishFault{"SaveAvDone", "(SaveAV<2.03>)", "(DONE)"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(FirmwareEngineTest, DownloadRequestNeverAcknowledgedLosesTheLink) {
  unit.replyOverride["(DownFW)"] = "(DONE)";
  ConnectWithImage(Pattern(40));
  StartRun();
  loop.Advance(22 * 50);
  EXPECT_FALSE(Timer(CFirmwareEngine::kDownloadTimer));
  EXPECT_EQ(Period(CFirmwareEngine::kConversationTimer), 50u);
  EXPECT_FALSE(serial.isOpen);
  EXPECT_EQ(frame.Status(), "Disconnected!!! Check the Cable Connection");
  EXPECT_TRUE(unit.image.empty());
}

// The watchdog: a silent unit ends the run on the 31st 100-ms tick after the last byte, not on
// the 30th.
TEST_F(FirmwareEngineTest, SilenceMidTransferEndsInTheWatchdog) {
  replyDelayMs = 3;  // keeps byte arrivals off the ticks' instants
  unit.silentAfterDataChars = 100;
  ConnectWithImage(Pattern(300));
  StartRun();
  ASSERT_TRUE(AdvanceUntil([this] { return unit.dataChars >= 100; }));
  loop.Advance(10);
  const std::uint64_t last = lastDeliveryMs;
  const auto writes = serial.writes.size();

  loop.Advance(last + 3000 - loop.Now());
  EXPECT_TRUE(LogLines().empty());
  EXPECT_TRUE(serial.isOpen);
  loop.Advance(100);
  EXPECT_THAT(LogLines(), ElementsAre("\r\nDisconnected!!!\r\nRestart Firmware Download Wizard\r\n"));
  EXPECT_EQ(frame.Status(), "Disconnected!!! Check the Cable Connection");
  EXPECT_FALSE(serial.isOpen);
  EXPECT_EQ(engine.ConversationState(), CFirmwareEngine::kScan);
  EXPECT_EQ(engine.ReceiveMode(), 1);
  EXPECT_FALSE(Timer(CFirmwareEngine::kWatchdogTimer));
  // The wizard stays idle: the log line asks the user to start again.
  EXPECT_FALSE(Timer(CFirmwareEngine::kConversationTimer));
  EXPECT_EQ(serial.writes.size(), writes);
}

// A wrong echo stops the transfer with nothing more sent; any byte still reloads the watchdog,
// which then reports the stop. The unit is left in its boot loader.
TEST_F(FirmwareEngineTest, WrongEchoStopsTheTransferAndTheWatchdogReportsIt) {
  replyDelayMs = 3;
  unit.corruptEchoAt = 40;
  ConnectWithImage(Pattern(300));
  StartRun();
  ASSERT_TRUE(AdvanceUntil([this] { return unit.dataChars > 40; }));
  loop.Advance(10);
  const std::uint64_t last = lastDeliveryMs;
  const auto writes = serial.writes.size();
  EXPECT_TRUE(engine.Transfer().Stalled());

  // A noise byte 2.9 s later reloads the count.
  loop.CallAfter(last + 2900 - loop.Now(), [this] { Deliver("?"); });
  loop.Advance(last + 3100 - loop.Now());
  EXPECT_TRUE(LogLines().empty());
  loop.Advance(last + 2900 + 3000 - loop.Now());
  EXPECT_TRUE(LogLines().empty());
  loop.Advance(100);
  EXPECT_THAT(LogLines(), ElementsAre("\r\nDisconnected!!!\r\nRestart Firmware Download Wizard\r\n"));

  EXPECT_EQ(serial.writes.size(), writes);
  EXPECT_EQ(unit.bytesAfterMismatch, 0);
  EXPECT_TRUE(unit.inBootLoader);
  EXPECT_FALSE(unit.applicationStarted);
}

// Version and date come from a file: they can change the value written, never the command.
TEST_F(FirmwareEngineTest, FileTextsCannotBreakOutOfTheirValue) {
  ConnectWithImage(Pattern(20), "2)(J", "20<1)>(1-3");
  StartRun();
  ASSERT_TRUE(AdvanceUntil([this] { return engine.Completed(); }));
  const std::vector<std::string> tail(unit.commands.end() - 3, unit.commands.end());
  EXPECT_THAT(tail, ElementsAre("(SaveAV<2J>)", "(SaveRD<2011-3>)", "(JumpAP)"));
}

// Page 3 without an image starts nothing: padding alone would wipe the unit's firmware.
TEST_F(FirmwareEngineTest, NoImageStartsNoTransfer) {
  serial.presentPorts.insert(kPorts[1]);
  page1Id = AddPage(page1, UM_REG_DOWNLOAD_PAGE1);
  ASSERT_TRUE(ReachKeepAlive());
  const auto commands = unit.commands.size();
  StartRun();
  loop.Advance(5000);
  EXPECT_EQ(unit.commands.size(), commands);
  EXPECT_THAT(LogLines(), ElementsAre("\r\nNo firmware image loaded!!!\r\n"));
  EXPECT_FALSE(Timer(CFirmwareEngine::kDownloadTimer));
  EXPECT_FALSE(Timer(CFirmwareEngine::kWatchdogTimer));
}

}  // namespace
}  // namespace cv::test
