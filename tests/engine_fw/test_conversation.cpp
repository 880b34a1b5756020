// The firmware engine's conversation before the download: scanning, identifying, switching an
// application to its boot loader, the five reads, keep-alive and losing the link.
#include "engine_fw/EngineFixture.h"

namespace cv::test {
namespace {

using ::testing::ElementsAre;

std::vector<std::string> Texts(const CRecordingWindow& page, unsigned id) {
  std::vector<std::string> out;
  for (const auto& e : page.Of(id)) out.push_back(e.text);
  return out;
}

TEST_F(FirmwareEngineTest, FindsBootLoaderAndReadsItsValuesInOrder) {
  serial.presentPorts.insert(kPorts[1]);
  page1Id = AddPage(page1, UM_REG_DOWNLOAD_PAGE1);
  ASSERT_TRUE(ReachKeepAlive());

  EXPECT_THAT(serial.openAttempts, ElementsAre(kPorts[0], kPorts[1]));
  EXPECT_EQ(serial.openBaud, 115200u);
  EXPECT_THAT(unit.commands, ElementsAre("(OpenUB)", "(ReadDN)", "(ReadUN)", "(ReadBV)",
                                         "(ReadAV)", "(ReadRD)", "(OpenUB)"));
  EXPECT_EQ(frame.Status(), "Connected Successfully!!!");
  EXPECT_THAT(Texts(page1, UM_DEVICE_NAME), ElementsAre("ZN-CV3100"));
  EXPECT_THAT(Texts(page1, UM_UNIT_NAME), ElementsAre("Lobby"));
  EXPECT_THAT(Texts(page1, UM_BOOTLOADER_VERSION), ElementsAre("1.10"));
  EXPECT_TRUE(page1.Of(UM_FIRMWARE_VERSION).empty());
  EXPECT_TRUE(frame.NextEnabled());
  EXPECT_TRUE(engine.Connected());

  // Keep-alive: the answer resets the count on the tick after the probe, and ten ticks later the
  // next probe goes out, so an answered probe every 11th tick keeps the link for as long as it
  // lasts. Nothing else is sent meanwhile.
  const auto from = heard.size();
  loop.Advance(5000);
  EXPECT_EQ(engine.ConversationState(), CFirmwareEngine::kKeepAlive);
  const auto probes = TimesOf("(OpenUB)", from);
  EXPECT_EQ(probes.size(), heard.size() - from);
  ASSERT_GE(probes.size(), 8u);
  for (std::size_t i = 1; i < probes.size(); ++i) {
    EXPECT_EQ((probes[i] - probes[i - 1]) / 50, 11u) << "between probes " << i - 1 << " and " << i;
  }
  EXPECT_TRUE(engine.Connected());
}

// Two replies in one chunk are two notifications, each with the text of its own frame, even of
// the same kind: the page copies the first only after the second has been collected.
TEST_F(FirmwareEngineTest, TwoRepliesInOneChunkKeepTheirOwnTexts) {
  serial.presentPorts.insert(kPorts[0]);
  unit.replyOverride["(ReadDN)"] = "(ZN-CV3100)(ZN-CV3200)";
  page1Id = AddPage(page1, UM_REG_DOWNLOAD_PAGE1);
  ASSERT_TRUE(ReachKeepAlive());
  EXPECT_THAT(Texts(page1, UM_DEVICE_NAME), ElementsAre("ZN-CV3100", "ZN-CV3200"));
  EXPECT_THAT(Texts(page1, UM_UNIT_NAME), ElementsAre("Lobby"));
}

// With nothing attached the scan walks the port table, wraps at its end and animates the
// status line every 11 ticks.
TEST_F(FirmwareEngineTest, ScanWrapsAtTableEndAndAnimates) {
  loop.Advance(66 * 50);
  ASSERT_EQ(serial.openAttempts.size(), 66u);
  for (std::size_t i = 0; i < serial.openAttempts.size(); ++i) {
    EXPECT_EQ(serial.openAttempts[i], kPorts[i % 3]) << i;
  }
  EXPECT_THAT(frame.statusTexts, ElementsAre("Connecting.", "Connecting..", "Connecting...",
                                             "Connecting....", "Connecting.....", "Connecting."));
}

// A serial unit must answer the first probe before the next tick; the answer to the second one
// is not looked at.
TEST_F(FirmwareEngineTest, LateAnswerIsNotDetected) {
  serial.presentPorts.insert(kPorts[0]);
  unit.answerProbesFrom = 2;
  ASSERT_TRUE(AdvanceUntil([this] { return serial.openAttempts.size() >= 2; }, 2000));
  EXPECT_EQ(frame.Status(), "Not Detected Device!");
  EXPECT_EQ(serial.openAttempts[1], kPorts[1]);
  EXPECT_FALSE(engine.Connected());
  EXPECT_FALSE(serial.isOpen);
}

// The same by the unit's own pace: an answer that comes before the next 50 ms tick is taken,
// one that comes after it is not, whichever probe it answers.
TEST_F(FirmwareEngineTest, IdentityAnswerMustComeBeforeTheNextTick) {
  const struct {
    std::uint64_t delayMs;
    bool found;
  } cases[] = {{3, true}, {45, true}, {60, false}, {95, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.delayMs);
    CVirtualLoop ownLoop;
    CRecordingFrame ownFrame;
    CFakeSerialLink ownSerial;
    CFakeTcpLink ownTcp;
    CScriptedUnit ownUnit;
    CFirmwareEngine ownEngine(ownLoop, ownFrame, ownSerial, ownTcp, {kPorts[0]});
    ownSerial.presentPorts.insert(kPorts[0]);
    ownSerial.onWrite = [&](const std::string& bytes) { ownUnit.OnWrite(bytes); };
    ownUnit.send = [&](const std::string& bytes) {
      ownLoop.CallAfter(c.delayMs, [&ownSerial, bytes] { ownSerial.Deliver(bytes); });
    };
    ownEngine.Start();
    ownLoop.Advance(4 * 50);
    EXPECT_EQ(ownFrame.Status(), c.found ? "Connected Successfully!!!" : "Not Detected Device!");
    EXPECT_EQ(ownEngine.Connected(), c.found);
    ownEngine.Stop();
  }
}

TEST_F(FirmwareEngineTest, ApplicationIsSentToItsBootLoaderAndFoundAgain) {
  serial.presentPorts.insert(kPorts[0]);
  unit.inBootLoader = false;
  page1Id = AddPage(page1, UM_REG_DOWNLOAD_PAGE1);
  ASSERT_TRUE(AdvanceUntil([this] { return !frame.statusTexts.empty() &&
                                           frame.Status().rfind("Rebooting", 0) == 0; }));
  EXPECT_EQ(frame.Status(), "Rebooting... Please wait around 5 seconds!!! ");
  EXPECT_NE(std::find(frame.statusTexts.begin(), frame.statusTexts.end(),
                      "Connected to Corvane unit!!!"),
            frame.statusTexts.end());
  EXPECT_THAT(unit.commands, ElementsAre("(OpenUB)", "(JumpBP)"));
  EXPECT_FALSE(serial.isOpen);
  EXPECT_EQ(Period(CFirmwareEngine::kConversationTimer), 5000u);

  // Nothing is opened during the restart pause; then the scan resumes at 50 ms.
  const auto attempts = serial.openAttempts.size();
  loop.Advance(4990);
  EXPECT_EQ(serial.openAttempts.size(), attempts);
  ASSERT_TRUE(ReachKeepAlive());
  EXPECT_EQ(Period(CFirmwareEngine::kConversationTimer), 50u);
  EXPECT_THAT(unit.commands, ElementsAre("(OpenUB)", "(JumpBP)", "(OpenUB)", "(ReadDN)",
                                         "(ReadUN)", "(ReadBV)", "(ReadAV)", "(ReadRD)",
                                         "(OpenUB)"));
  EXPECT_EQ(frame.Status(), "Connected Successfully!!!");
}

// The jump to the boot loader is acknowledged with "DONE" only; anything else runs into the
// 20-tick time-out and the loss of the link.
TEST_F(FirmwareEngineTest, OkayAfterJumpToBootLoaderLosesTheLink) {
  serial.presentPorts.insert(kPorts[0]);
  unit.inBootLoader = false;
  unit.replyOverride["(JumpBP)"] = "(OKAY)";
  page1Id = AddPage(page1, UM_REG_DOWNLOAD_PAGE1);
  ASSERT_TRUE(AdvanceUntil([this] { return unit.commands.size() == 2; }));
  ASSERT_EQ(unit.commands.back(), "(JumpBP)");
  loop.Advance(20 * 50);
  EXPECT_EQ(engine.ConversationState(), CFirmwareEngine::kWaitJump);
  EXPECT_TRUE(serial.isOpen);
  loop.Advance(50);
  EXPECT_EQ(engine.ConversationState(), CFirmwareEngine::kScan);
  EXPECT_FALSE(serial.isOpen);
  EXPECT_EQ(frame.Status(), "Disconnected!!! Check the Cable Connection");
  EXPECT_EQ(page1.Of(UM_LINK_LOST).size(), 1u);
  EXPECT_FALSE(frame.NextEnabled());
}

// Page 2's announcement makes the engine read the five values again, so that page 2 gets them;
// Next then waits for an image.
TEST_F(FirmwareEngineTest, PageTwoGetsASecondPassOfTheReads) {
  serial.presentPorts.insert(kPorts[1]);
  page1Id = AddPage(page1, UM_REG_DOWNLOAD_PAGE1);
  ASSERT_TRUE(ReachKeepAlive());
  frame.pageIndex = 1;
  page2Id = AddPage(page2, UM_REG_DOWNLOAD_PAGE2);
  EXPECT_FALSE(frame.NextEnabled());
  ASSERT_TRUE(ReachKeepAlive());

  EXPECT_THAT(Texts(page1, UM_DEVICE_NAME), ElementsAre("ZN-CV3100", "ZN-CV3100"));
  EXPECT_THAT(Texts(page1, UM_UNIT_NAME), ElementsAre("Lobby", "Lobby"));
  EXPECT_THAT(Texts(page1, UM_BOOTLOADER_VERSION), ElementsAre("1.10", "1.10"));
  EXPECT_THAT(Texts(page2, UM_DEVICE_NAME), ElementsAre("ZN-CV3100"));
  EXPECT_THAT(Texts(page2, UM_UNIT_NAME), ElementsAre("Lobby"));
  EXPECT_THAT(Texts(page2, UM_FIRMWARE_VERSION), ElementsAre("2.01"));
  EXPECT_THAT(Texts(page2, UM_RELEASE_DATE), ElementsAre("2019-06-30"));
  EXPECT_TRUE(page2.Of(UM_BOOTLOADER_VERSION).empty());
  EXPECT_FALSE(frame.NextEnabled());

  // Block counts, and Next only with an image.
  struct Case {
    std::size_t size;
    bool loaded;
    int blocks;
  };
  for (const Case& c : {Case{256, true, 1}, Case{257, true, 2}, Case{0, false, 0}}) {
    SCOPED_TRACE(c.size);
    LoadImage(Pattern(c.size), "2.03", "2020-01-31");
    EXPECT_EQ(engine.ImageLoaded(), c.loaded);
    EXPECT_EQ(engine.BlockCount(), c.blocks);
    EXPECT_EQ(frame.NextEnabled(), c.loaded);
    loop.Advance(1000);  // keep-alive answers keep Next as the image allows
    EXPECT_EQ(frame.NextEnabled(), c.loaded);
  }
}

// Over TCP/IP the engine waits for the dialog's connection, opens the sequence, identifies the
// unit and, after the jump to the boot loader, reconnects to the address the dialog gave.
TEST_F(FirmwareEngineTest, TcpUnitIsSwitchedAndReconnected) {
  unit.inBootLoader = false;
  ConnectTcp();
  ASSERT_EQ(dialog.Of(UM_TCP_LINK).size(), 1u);
  EXPECT_EQ(dialog.Of(UM_TCP_LINK)[0].wParam, PassBuffer(static_cast<ITcpLink*>(&tcp)));
  ASSERT_EQ(dialog.Of(UM_TCP_CONNECT_OUTCOME).size(), 1u);
  EXPECT_EQ(dialog.Of(UM_TCP_CONNECT_OUTCOME)[0].wParam, 1u);
  EXPECT_EQ(Period(CFirmwareEngine::kConversationTimer), 1000u);

  ASSERT_TRUE(AdvanceUntil([this] { return frame.Status().rfind("Rebooting", 0) == 0; }));
  EXPECT_THAT(tcp.sends, ElementsAre("SEQNFFFFFFFFFFFF\n", "(OpenIP)", "(JumpBP)"));
  EXPECT_EQ(Period(CFirmwareEngine::kReconnectTimer), 5000u);
  EXPECT_FALSE(tcp.IsOpen());

  ASSERT_TRUE(AdvanceUntil([this] { return tcp.connects.size() == 2; }, 6000));
  EXPECT_EQ(tcp.connects[1], (std::pair<std::string, int>{"192.168.1.100", 5000}));
  tcp.FinishConnect(true);
  ASSERT_TRUE(ReachKeepAlive());
  EXPECT_FALSE(Timer(CFirmwareEngine::kReconnectTimer));
  EXPECT_EQ(Period(CFirmwareEngine::kConversationTimer), 100u);
  EXPECT_THAT(tcp.sends, ElementsAre("SEQNFFFFFFFFFFFF\n", "(OpenIP)", "(JumpBP)",
                                     "SEQNFFFFFFFFFFFF\n", "(OpenIP)", "(ReadDN)", "(ReadUN)",
                                     "(ReadBV)", "(ReadAV)", "(ReadRD)", "(OpenIP)"));
}

// The reconnection after the jump goes on, one attempt a second, through attempts that cannot
// even start and attempts the unit refuses, until one succeeds.
TEST_F(FirmwareEngineTest, TcpReconnectionOutlastsFailedAttempts) {
  unit.inBootLoader = false;
  ConnectTcp();
  ASSERT_TRUE(AdvanceUntil([this] { return frame.Status().rfind("Rebooting", 0) == 0; }));
  tcp.failingConnects = 1;
  ASSERT_TRUE(AdvanceUntil([this] { return tcp.connects.size() == 2; }, 6000));
  EXPECT_FALSE(tcp.IsOpen());  // the first attempt could not start
  ASSERT_TRUE(AdvanceUntil([this] { return tcp.connects.size() == 3; }, 1100));
  tcp.FinishConnect(false);  // the second is refused
  loop.RunPending();
  EXPECT_EQ(dialog.Of(UM_TCP_CONNECT_OUTCOME).back().wParam, 0u);
  EXPECT_TRUE(Timer(CFirmwareEngine::kReconnectTimer));
  ASSERT_TRUE(AdvanceUntil([this] { return tcp.connects.size() == 4; }, 1100));
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(tcp.connects[i], (std::pair<std::string, int>{"192.168.1.100", 5000})) << i;
  }
  tcp.FinishConnect(true);
  ASSERT_TRUE(ReachKeepAlive());
  EXPECT_FALSE(Timer(CFirmwareEngine::kReconnectTimer));
  EXPECT_EQ(unit.commands.back(), "(OpenIP)");
  EXPECT_EQ(frame.Status(), "Connected Successfully!!!");
}

// A unit on a direct RS-232 port: opened at 57600 baud and probed with "(OpenRS)", in the scan
// and in the keep-alive.
TEST_F(FirmwareEngineTest, Rs232UnitIsFoundAt57600WithItsOwnProbe) {
  serial.presentPorts.insert(kPorts[2]);
  page1Id = AddPage(page1, UM_REG_DOWNLOAD_PAGE1);
  loop.Post(page1Id, UM_SET_LINK_TYPE, kLinkRs232);
  loop.RunPending();
  ASSERT_TRUE(ReachKeepAlive());
  EXPECT_EQ(serial.openPath, kPorts[2]);
  EXPECT_EQ(serial.openBaud, 57600u);
  EXPECT_THAT(unit.commands, ElementsAre("(OpenRS)", "(ReadDN)", "(ReadUN)", "(ReadBV)",
                                         "(ReadAV)", "(ReadRD)", "(OpenRS)"));
  loop.Advance(2000);
  EXPECT_EQ(unit.commands.back(), "(OpenRS)");
  EXPECT_EQ(std::count(unit.commands.begin(), unit.commands.end(), "(OpenUB)"), 0);
  EXPECT_TRUE(frame.NextEnabled());
}

// Choosing USB again closes whatever is open and restarts the serial scan; an index that names
// no link changes nothing.
TEST_F(FirmwareEngineTest, LinkTypeChoice) {
  ConnectTcp();
  ASSERT_TRUE(tcp.IsOpen());
  loop.Post(page1Id, UM_SET_LINK_TYPE, static_cast<WParam>(-1));
  loop.RunPending();
  EXPECT_EQ(engine.ActiveLinkType(), kLinkTcpIp);
  loop.Post(page1Id, UM_SET_LINK_TYPE, kLinkUsb);
  loop.RunPending();
  EXPECT_FALSE(tcp.IsOpen());
  EXPECT_EQ(engine.ConversationState(), CFirmwareEngine::kScan);
  EXPECT_EQ(Period(CFirmwareEngine::kConversationTimer), 50u);
  loop.Advance(50);
  EXPECT_EQ(serial.openAttempts.size(), 1u);
}

}  // namespace
}  // namespace cv::test
