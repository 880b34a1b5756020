// Finding, identifying and keeping the unit; registrations and notifications that are not value
// replies.
#include <algorithm>

#include "engine_setup/SetupFixture.h"

namespace cv::test {
namespace {

using Strings = std::vector<std::string>;

// The nine commands a serial connection writes, in order: the identity probe, the device name, six
// information reads, the clock query, and then the first keep-alive probe once the engine is idle.
// The RS-232 and TCP/IP tests below build their expected lists from this one by replacing
// "(OpenUB)" with their own probe.
const Strings kUnitInformation = {"(OpenUB)", "(ReadDN)", "(ReadUN)", "(ReadBV)", "(ReadAV)",
                                  "(ReadFP)", "(ReadRD)", "\rGETRTC\r", "(OpenUB)"};

// Only "/dev/p2", the third table entry, is present, so the scan has to fail twice before it opens
// anything.
TEST_F(SetupEngineTest, FindsTheUnitOnTheThirdPortAndReadsItsInformation) {
  CRecordingWindow unitPage;
  Register(unitPage, UM_REG_UNIT_PAGE);
  // At registration the engine is scanning, and timer 1 runs at the serial period.
  EXPECT_EQ(Period(), 20u);

  // Each tick tries one port: p0 and p1 are tried and fail, and nothing is left open.
  Tick(2);
  EXPECT_EQ(serial.openAttempts, (Strings{"/dev/p0", "/dev/p1"}));
  EXPECT_FALSE(serial.isOpen);
  Tick();
  EXPECT_TRUE(serial.isOpen);
  EXPECT_EQ(serial.openPath, kUnitPort);
  EXPECT_EQ(serial.openBaud, 115200u);
  EXPECT_EQ(engine.State(), CSetupEngine::kStateIdentify);

  // The identity probe's answer comes 5 ms after it is written, inside one tick, so identification
  // finishes within these two ticks while Next stays disabled.
  Tick(2);
  EXPECT_EQ(frame.Status(), "Connected Successfully!!!");
  EXPECT_FALSE(frame.NextEnabled());
  // Eight more ticks cover the information reads and the clock query. By then the idle state's
  // first probe has also gone out, which puts all nine commands of kUnitInformation on the wire.
  Tick(8);
  EXPECT_EQ(engine.State(), CSetupEngine::kStateIdle);
  EXPECT_EQ(unit.wire, kUnitInformation);
  EXPECT_TRUE(frame.NextEnabled());

  const Strings texts = {"ZN-CV3200", "Hall A", "1.0", "2.1", "3.2", "2025-03-09",
                         CScriptedUnit::kClock};
  const std::vector<unsigned> ids = {UM_DEVICE_NAME,      UM_UNIT_NAME,    UM_BOOTLOADER_VERSION,
                                     UM_FIRMWARE_VERSION, UM_FPGA_VERSION, UM_RELEASE_DATE,
                                     UM_CLOCK_VALUE};
  // The registration echo and the once-per-connection place and mode notes are dropped, leaving
  // only value replies. These must match ids and texts one for one, in read order.
  std::vector<CRecordingWindow::Entry> notes;
  for (const auto& e : unitPage.messages)
    if (e.id != UM_REG_UNIT_PAGE && e.id != UM_UNIT_PLACE && e.id != UM_UNIT_MODE) notes.push_back(e);
  ASSERT_EQ(notes.size(), ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(notes[i].id, ids[i]);
    EXPECT_EQ(notes[i].text, texts[i]);
  }
  EXPECT_EQ(engine.DeviceName(), "ZN-CV3200");
}

// Where the unit answered and whether it answered as its application or its boot loader reach
// the unit page once per connection, before its values.
TEST_F(SetupEngineTest, UnitPageLearnsWhereAndAsWhatTheUnitAnswered) {
  // identity is the scripted answer to "(OpenUB)". bootLoader is the wParam expected in
  // UM_UNIT_MODE: 0 for the application's answer and 1 for the boot loader's.
  struct Case {
    const char* identity;
    WParam bootLoader;
  };
  // Each case is given its own loop, links, unit and engine, so that no state is carried from one
  // case into the next.
  for (const Case c : {Case{"(MIRSADELF)", 0}, Case{"(TOLBARUK)", 1}}) {
    SCOPED_TRACE(c.identity);
    CVirtualLoop caseLoop;
    CRecordingFrame caseFrame;
    CFakeSerialLink caseSerial;
    CFakeTcpLink caseTcp;
    CScriptedUnit caseUnit{caseLoop, caseSerial, caseTcp};
    caseSerial.presentPorts.insert("/dev/p2");
    const std::string identity = c.identity;
    caseUnit.overrideAnswer = [identity](const std::string& cmd) -> std::optional<std::string> {
      if (cmd == "(OpenUB)") return identity;
      return std::nullopt;
    };
    // A two-entry table with the present port second: the place note has to name the port that
    // actually answered, not the first one tried.
    CSetupEngine caseEngine{caseLoop, caseFrame, caseSerial, caseTcp, {"/dev/p0", "/dev/p2"}};
    caseEngine.Start();
    CRecordingWindow unitPage;
    const WindowId page = caseLoop.AddWindow(unitPage, caseEngine.Window());
    // This posts without an lParam, so the loop's default is used; no RunPending is needed before
    // the wait below.
    caseLoop.Post(page, UM_REG_UNIT_PAGE, page);
    caseLoop.RunPending();
    // This advances at most 400 ticks of 20 ms, and stops as soon as the engine reports idle.
    for (int i = 0; i < 400 && caseEngine.State() != CSetupEngine::kStateIdle; ++i) caseLoop.Advance(20);
    ASSERT_EQ(caseEngine.State(), CSetupEngine::kStateIdle);
    ASSERT_EQ(unitPage.Of(UM_UNIT_PLACE).size(), 1u);
    EXPECT_EQ(unitPage.Of(UM_UNIT_PLACE)[0].text, "on /dev/p2");
    ASSERT_EQ(unitPage.Of(UM_UNIT_MODE).size(), 1u);
    EXPECT_EQ(unitPage.Of(UM_UNIT_MODE)[0].wParam, c.bootLoader);
    // The engine is stopped while the page and links declared in this iteration still exist.
    // unitPage is declared after caseEngine, so it is destroyed first.
    caseEngine.Stop();
  }
}

// Ten seconds of a serial scan without any answer are told to the unit page once.
TEST_F(SetupEngineTest, TenSilentSecondsOfScanningAreToldOnce) {
  // With no port present, nothing is ever opened. 9900 ms stays under ten seconds and reports
  // nothing; 10100 ms crosses the limit once; 30 more seconds add no second report.
  serial.presentPorts.clear();
  CRecordingWindow unitPage;
  Register(unitPage, UM_REG_UNIT_PAGE);
  loop.Advance(9900);
  EXPECT_TRUE(unitPage.Of(UM_NO_UNIT_ANSWERS).empty());
  loop.Advance(200);
  EXPECT_EQ(unitPage.Of(UM_NO_UNIT_ANSWERS).size(), 1u);
  loop.Advance(30000);
  EXPECT_EQ(unitPage.Of(UM_NO_UNIT_ANSWERS).size(), 1u);
}

// A unit on a direct RS-232 port: opened at 57600 baud and probed with "(OpenRS)", in the
// identification and in the keep-alive.
TEST_F(SetupEngineTest, Rs232UnitIsOpenedAt57600AndProbedWithItsOwnProbe) {
  CRecordingWindow unitPage;
  Register(unitPage, UM_REG_UNIT_PAGE);
  // The link type is chosen before any port opens, so both the 57600 baud rate and the "(OpenRS)"
  // probe apply from the first attempt.
  Request(UM_SET_LINK_TYPE, kLinkRs232);
  ConnectSerial();
  EXPECT_EQ(serial.openPath, kUnitPort);
  EXPECT_EQ(serial.openBaud, 57600u);
  Strings expected;
  for (const auto& cmd : kUnitInformation) expected.push_back(cmd == "(OpenUB)" ? "(OpenRS)" : cmd);
  EXPECT_EQ(unit.wire, expected);
  // With the keep-alive probe due every fifth idle tick (see the silent-unit test), twelve ticks
  // hold exactly two probes.
  const std::size_t before = unit.wire.size();
  Tick(12);
  EXPECT_EQ(unit.Wire(before), (Strings{"(OpenRS)", "(OpenRS)"}));
  EXPECT_EQ(unitPage.Of(UM_DEVICE_NAME).at(0).text, "ZN-CV3200");
  EXPECT_TRUE(frame.NextEnabled());
}

// A unit that leaves the clock query after its information unanswered is still usable: after
// 20 ticks the engine goes on to its idle state, with nothing reported lost.
TEST_F(SetupEngineTest, UnansweredClockQueryEndsInTheIdleStateAfterTwentyTicks) {
  CRecordingWindow unitPage, tabHost;
  Register(unitPage, UM_REG_UNIT_PAGE);
  Register(tabHost, UM_REG_TAB_HOST);
  // An empty string replaces the answer with nothing, so only the clock query goes unanswered.
  unit.overrideAnswer = [](const std::string& cmd) -> std::optional<std::string> {
    if (cmd == "\rGETRTC\r") return std::string();
    return std::nullopt;
  };
  // The wait ends on the tick that writes the clock query. Next stays disabled until the engine
  // reaches idle.
  ASSERT_GT(TickUntil([&] { return !unit.wire.empty() && unit.wire.back() == "\rGETRTC\r"; }), 0);
  EXPECT_FALSE(frame.NextEnabled());
  // For twenty ticks nothing new is written and the engine is still not idle. On the 21st tick it
  // gives up on the clock, writes the idle probe and goes idle.
  Tick(20);
  EXPECT_EQ(unit.wire.back(), "\rGETRTC\r");
  EXPECT_NE(engine.State(), CSetupEngine::kStateIdle);
  Tick();
  EXPECT_EQ(unit.wire.back(), "(OpenUB)");
  EXPECT_EQ(engine.State(), CSetupEngine::kStateIdle);
  EXPECT_TRUE(frame.NextEnabled());

  // Forty idle ticks later the probes are still answered, so nothing is lost. The clock is never
  // reported, while the other values and the one UNIT_ANSWERED note are.
  Tick(40);
  EXPECT_EQ(engine.State(), CSetupEngine::kStateIdle);
  EXPECT_TRUE(serial.isOpen);
  EXPECT_EQ(frame.Status(), "Connected Successfully!!!");
  EXPECT_TRUE(unitPage.Of(UM_LINK_LOST).empty());
  EXPECT_TRUE(tabHost.Of(UM_LINK_LOST).empty());
  EXPECT_TRUE(unitPage.Of(UM_CLOCK_VALUE).empty());
  EXPECT_EQ(unitPage.Of(UM_RELEASE_DATE).size(), 1u);
  EXPECT_EQ(tabHost.Of(UM_UNIT_ANSWERED).size(), 1u);
}

// With a four-entry table and no port present: four ticks fail p0 to p3. The fifth finds the index
// past the end and resets it without opening anything. The sixth opens p0 again, which makes five
// attempts in all.
TEST_F(SetupEngineTest, ScanWrapsAtTheEndOfAShortTable) {
  serial.presentPorts.clear();
  Tick(4);  // p0..p3 fail
  Tick();   // index past the table: back to the start, nothing opened
  Tick();
  EXPECT_EQ(serial.openAttempts, (Strings{"/dev/p0", "/dev/p1", "/dev/p2", "/dev/p3", "/dev/p0"}));
}

// This engine shares the fixture's loop but has its own frame and links, and no port table
// argument. Both engines tick on the same virtual clock, and each fixture Tick is one 20 ms step.
TEST_F(SetupEngineTest, ConnectingAnimationChangesEveryEleventhTick) {
  // An engine of its own with the full table, so that the wrap is far away.
  CRecordingFrame ownFrame;
  CFakeSerialLink ownSerial;
  CFakeTcpLink ownTcp;
  CSetupEngine own(loop, ownFrame, ownSerial, ownTcp);
  own.Start();
  Tick(10);
  EXPECT_TRUE(ownFrame.statusTexts.empty());
  Tick();
  EXPECT_EQ(ownFrame.statusTexts, Strings{"Connecting."});
  Tick(10);
  EXPECT_EQ(ownFrame.statusTexts.size(), 1u);
  Tick();
  EXPECT_EQ(ownFrame.statusTexts.size(), 2u);
  ASSERT_GT(TickUntil([&] { return ownFrame.statusTexts.size() == 6; }, 100), 0);
  EXPECT_EQ(ownFrame.statusTexts, (Strings{"Connecting.", "Connecting..", "Connecting...",
                                           "Connecting....", "Connecting.....", "Connecting."}));
  // Six texts take 66 animating ticks; the wrap ticks (31st, 62nd) neither open nor animate.
  EXPECT_EQ(ownSerial.openAttempts.size(), 66u);
  // The 31st attempt repeats the first, so the scan has gone back to the start of its table after
  // 30 opens.
  EXPECT_EQ(ownSerial.openAttempts[30], ownSerial.openAttempts[0]);
}

// A 30 ms answer delay is longer than one 20 ms tick. The answer to the first probe therefore
// lands after the second probe has already been written.
TEST_F(SetupEngineTest, IdentityAnswerAfterTheSecondTickIsNotDetected) {
  unit.delayMs = 30;  // the answer to the first probe comes after the second probe went out
  // Three ticks: p0 and p1 fail, and p2 opens.
  Tick(3);
  ASSERT_EQ(engine.State(), CSetupEngine::kStateIdentify);
  // Two probes go out without a timely answer. The port is closed, "Not Detected Device!" is
  // shown, and the engine returns to scanning.
  Tick(3);
  EXPECT_EQ(unit.wire, (Strings{"(OpenUB)", "(OpenUB)"}));
  EXPECT_EQ(frame.Status(), "Not Detected Device!");
  EXPECT_FALSE(serial.isOpen);
  EXPECT_EQ(engine.State(), CSetupEngine::kStateScan);
  // The scan goes on to the next entry, p3, instead of starting again from p0.
  Tick();
  EXPECT_EQ(serial.openAttempts.back(), "/dev/p3");
}

// Once the unit is silenced, the idle engine probes on ticks 5, 10, 15 and 20. On tick 21 it
// closes the port, disables Next, and tells both registered pages once.
TEST_F(SetupEngineTest, SilentUnitInTheIdleStateIsProbedThenLost) {
  CRecordingWindow unitPage, tabHost;
  Register(unitPage, UM_REG_UNIT_PAGE);
  Register(tabHost, UM_REG_TAB_HOST);
  ConnectSerial();
  unit.silent = true;

  std::vector<int> probeTicks;
  int lostTick = 0;
  for (int tick = 1; tick <= 21; ++tick) {
    const std::size_t before = unit.wire.size();
    Tick();
    if (unit.wire.size() > before) probeTicks.push_back(tick);
    if (lostTick == 0 && frame.Status() == "Disconnected!!! Check the Cable Connection") {
      lostTick = tick;
    }
  }
  EXPECT_EQ(probeTicks, (std::vector<int>{5, 10, 15, 20}));
  EXPECT_EQ(lostTick, 21);
  EXPECT_FALSE(serial.isOpen);
  EXPECT_FALSE(frame.NextEnabled());
  EXPECT_EQ(unitPage.Of(UM_LINK_LOST).size(), 1u);
  EXPECT_EQ(tabHost.Of(UM_LINK_LOST).size(), 1u);
  EXPECT_EQ(engine.State(), CSetupEngine::kStateScan);
}

// A 30-tick idle spell gives exactly one UNIT_ANSWERED. A loss followed by a new connection gives
// exactly one more.
TEST_F(SetupEngineTest, UnitAnsweredReachesTheTabHostOncePerConnection) {
  CRecordingWindow tabHost;
  Register(tabHost, UM_REG_TAB_HOST);
  ConnectSerial();
  Tick(30);
  EXPECT_EQ(tabHost.Of(UM_UNIT_ANSWERED).size(), 1u);

  unit.silent = true;
  ASSERT_GT(TickUntil([&] { return engine.State() == CSetupEngine::kStateScan; }), 0);
  unit.silent = false;
  ASSERT_GT(TickUntil([&] { return engine.State() == CSetupEngine::kStateIdle; }), 0);
  Tick(30);
  EXPECT_EQ(tabHost.Of(UM_UNIT_ANSWERED).size(), 2u);
}

// A tab host registered before any unit is found gets the engine's current device name, which is
// empty at that point.
TEST_F(SetupEngineTest, TabHostGetsTheDeviceNameKnownAtItsRegistration) {
  CRecordingWindow early, late, unitPage, rs232Tab, statusTab;
  Register(early, UM_REG_TAB_HOST);
  ASSERT_EQ(early.Of(UM_DEVICE_NAME).size(), 1u);
  EXPECT_EQ(early.Of(UM_DEVICE_NAME)[0].text, "");

  // A name longer than the engine keeps goes to the unit page whole.
  const std::string longName(50, 'N');
  // The unit's 50-character name is passed whole to the unit page. Pages registered later get only
  // the first 40 characters, the ones the engine kept.
  unit.deviceName = longName;
  Register(unitPage, UM_REG_UNIT_PAGE);
  ConnectSerial();
  ASSERT_EQ(unitPage.Of(UM_DEVICE_NAME).size(), 1u);
  EXPECT_EQ(unitPage.Of(UM_DEVICE_NAME)[0].text, longName);

  Register(late, UM_REG_TAB_HOST);
  Register(rs232Tab, UM_REG_RS232_TAB);
  Register(statusTab, UM_REG_STATUS_TAB);
  const std::string kept(40, 'N');
  EXPECT_EQ(late.Of(UM_DEVICE_NAME).at(0).text, kept);
  EXPECT_EQ(rs232Tab.Of(UM_RS232_DEVICE_NAME).at(0).text, kept);
  EXPECT_EQ(statusTab.Of(UM_STATUS_DEVICE_NAME).at(0).text, kept);
}

// Tab index 2 is the IR tab, selected the same way in a later test, but no IR tab is registered
// here. The state does not change and nothing is read.
TEST_F(SetupEngineTest, UnregisteredTabSelectionDoesNothing) {
  ConnectSerial();
  const std::size_t before = unit.wire.size();
  Request(UM_TAB_SELECTED, 2);
  Request(UM_TAB_SELECTED, 7);
  EXPECT_EQ(engine.State(), CSetupEngine::kStateIdle);
  Tick(4);
  EXPECT_EQ(unit.wire.size(), before);  // no read, and the keep-alive probe not yet due
  EXPECT_EQ(engine.State(), CSetupEngine::kStateIdle);
}

// Tabs are built as the wizard builds them, owned by the tab host, which the engine owns: their
// registrations and requests, posted to their own windows, reach the engine two levels up, and
// each is acted on once.
TEST_F(SetupEngineTest, RequestsPostedToAPageWindowReachTheEngine) {
  // The tab host is registered with the engine, and the IR tab's window is owned by the tab host.
  // The IR tab's messages are posted to its own window two levels below the engine.
  CRecordingWindow tabHost, irTab;
  const WindowId host = Register(tabHost, UM_REG_TAB_HOST);
  const WindowId id = loop.AddWindow(irTab, host);
  loop.Post(id, UM_REG_IR_TAB, id, 0);
  loop.RunPending();
  ConnectSerial();
  std::int32_t levels[8] = {10, 20, 30, 40, 50, 60, 70, 80};
  const std::size_t before = unit.wire.size();
  // The eight levels go by buffer in lParam, and wParam names the channel.
  loop.Post(id, UM_SAVE_IRO, 9, static_cast<LParam>(PassBuffer(levels)));
  Tick(3);
  // Channel 9 is out of range: channel 1 is written.
  EXPECT_EQ(unit.Wire(before), (Strings{"(SaveIRO[1]<010>)", "(OpenUB)"}));
  ASSERT_EQ(irTab.Of(UM_IRO_SAVED).size(), 1u);
  // wParam is the zero-based channel index, so channel 1 reports as 0.
  EXPECT_EQ(irTab.Of(UM_IRO_SAVED)[0].wParam, 0u);

  // The tab control's selection, posted to the tab host's window, starts the tab's reads.
  loop.Post(host, UM_TAB_SELECTED, 2);
  loop.RunPending();
  ASSERT_EQ(irTab.Of(UM_IR_TAB_SELECTED).size(), 1u);
  ASSERT_GT(TickUntil([&] { return irTab.Of(UM_IRO_VALUE).size() == 8; }), 0);
  // The scripted unit answers a channel read with ten times its channel digit. "(ReadIRO[8])"
  // therefore answers "(80)", which arrives as lParam 80 on the eighth value.
  EXPECT_EQ(irTab.Of(UM_IRO_VALUE)[7].lParam, 80);
}

// Choosing TCP/IP is echoed to the tab host. Registering the connection dialog stops timer 1 and
// hands the dialog the engine's TCP link through a buffer.
TEST_F(SetupEngineTest, TcpConnectionOpensTheSequenceThenProbesAtFiftyMs) {
  CRecordingWindow unitPage, dialog, tabHost;
  Register(unitPage, UM_REG_UNIT_PAGE);
  Register(tabHost, UM_REG_TAB_HOST);
  Request(UM_SET_LINK_TYPE, kLinkTcpIp);
  EXPECT_EQ(tabHost.Of(UM_LINK_TYPE_CHOSEN).size(), 1u);
  Register(dialog, UM_REG_TCP_DIALOG);
  EXPECT_EQ(Period(), 0u);  // stopped while the dialog is up
  ASSERT_EQ(dialog.Of(UM_TCP_LINK).size(), 1u);
  EXPECT_EQ(TakeBuffer<ITcpLink>(dialog.Of(UM_TCP_LINK)[0].wParam), &tcp);

  // A failed attempt changes nothing but the dialog's answer.
  tcp.FinishConnect(false);
  loop.RunPending();
  EXPECT_EQ(dialog.Of(UM_TCP_CONNECT_OUTCOME).at(0).wParam, 0u);
  EXPECT_EQ(Period(), 0u);

  // The unit is silenced before the successful connect, so identification cannot succeed and the
  // probing can be counted.
  unit.silent = true;
  ASSERT_EQ(tcp.Connect("127.0.0.1", 5000), 1);
  tcp.FinishConnect(true);
  loop.RunPending();
  EXPECT_EQ(dialog.Of(UM_TCP_CONNECT_OUTCOME).at(1).wParam, 1u);
  EXPECT_TRUE(tcp.IsReceiving());
  // Once the connection is up, the engine starts receiving and restarts timer 1 at the 50 ms
  // TCP/IP period.
  EXPECT_EQ(Period(), 50u);
  EXPECT_EQ(engine.LinkType(), kLinkTcpIp);

  // Thirty 50 ms ticks hold one sequence opener and then ten "(OpenIP)" probes spaced 50 ms apart.
  // Nothing goes to the serial link.
  Tick(30);
  ASSERT_EQ(unit.wire.size(), 11u);
  EXPECT_EQ(unit.wire[0], "SEQNFFFFFFFFFFFF\n");
  for (std::size_t i = 1; i < unit.wire.size(); ++i) {
    EXPECT_EQ(unit.wire[i], "(OpenIP)");
    if (i > 1) {
      EXPECT_EQ(unit.wireTimes[i] - unit.wireTimes[i - 1], 50u);
    }
  }
  EXPECT_TRUE(serial.writes.empty());
  EXPECT_NE(std::find(frame.statusTexts.begin(), frame.statusTexts.end(), "Not Detected Device!"),
            frame.statusTexts.end());
  EXPECT_EQ(engine.State(), CSetupEngine::kStateScan);
}

// Serial ports are cleared so that only the TCP/IP connection can reach the unit.
TEST_F(SetupEngineTest, TcpUnitIsIdentifiedAndReadLikeASerialOne) {
  Request(UM_SET_LINK_TYPE, kLinkTcpIp);
  CRecordingWindow dialog;
  Register(dialog, UM_REG_TCP_DIALOG);
  serial.presentPorts.clear();
  tcp.Connect("127.0.0.1", 5000);
  tcp.FinishConnect(true);
  ASSERT_GT(TickUntil([&] { return engine.State() == CSetupEngine::kStateIdle; }), 0);
  Strings expected = {"SEQNFFFFFFFFFFFF\n"};
  for (const auto& cmd : kUnitInformation) expected.push_back(cmd == "(OpenUB)" ? "(OpenIP)" : cmd);
  // The TCP/IP order is the serial order with "(OpenIP)" as the probe, preceded by the sequence
  // opener, which the scripted unit leaves unanswered.
  EXPECT_EQ(tcp.sends, expected);

}

// After the peer closes, the unit counts as lost within 25 ticks, 1250 ms at the 50 ms period. One
// LINK_LOST reaches the unit page.
TEST_F(SetupEngineTest, TcpConnectionLostIsReportedByTheTimeOut) {
  CRecordingWindow unitPage;
  Register(unitPage, UM_REG_UNIT_PAGE);
  Request(UM_SET_LINK_TYPE, kLinkTcpIp);
  tcp.Connect("127.0.0.1", 5000);
  tcp.FinishConnect(true);
  ASSERT_GT(TickUntil([&] { return engine.State() == CSetupEngine::kStateIdle; }), 0);
  // Once the unit has closed the connection nothing more is carried either way.
  tcp.PeerClose();
  ASSERT_GT(TickUntil([&] { return engine.State() == CSetupEngine::kStateScan; }, 25), 0);
  EXPECT_EQ(frame.Status(), "Disconnected!!! Check the Cable Connection");
  EXPECT_EQ(unitPage.Of(UM_LINK_LOST).size(), 1u);
  EXPECT_FALSE(tcp.IsOpen());  // the ended connection's socket is released too
}

// Choosing USB while the TCP/IP dialog holds the timer stopped restarts it at 20 ms. The serial
// port is closed and scanning starts again, and the unit is found again.
TEST_F(SetupEngineTest, ChoosingUsbAgainRestartsTheScanAtTwentyMs) {
  ConnectSerial();
  Request(UM_SET_LINK_TYPE, kLinkTcpIp);
  CRecordingWindow dialog;
  Register(dialog, UM_REG_TCP_DIALOG);
  EXPECT_EQ(Period(), 0u);
  Request(UM_SET_LINK_TYPE, kLinkUsb);
  EXPECT_EQ(Period(), 20u);
  EXPECT_FALSE(serial.isOpen);
  EXPECT_EQ(engine.State(), CSetupEngine::kStateScan);
  ASSERT_GT(TickUntil([&] { return engine.State() == CSetupEngine::kStateIdle; }), 0);
}

// The trace hook sees each command sent and each reply received, with the reply's brackets
// stripped. ConnectSerial ends after the idle probe's answer, so there is one reply per command.
TEST_F(SetupEngineTest, TraceSeesCommandsAndReplies) {
  Strings sent, received;
  engine.SetTraceHook([&](TraceDirection dir, std::string_view text) {
    (dir == TraceDirection::kSent ? sent : received).emplace_back(text);
  });
  ConnectSerial();
  EXPECT_EQ(sent, kUnitInformation);
  EXPECT_EQ(received.front(), "MIRSADELF");
  EXPECT_EQ(received.at(1), "ZN-CV3200");
  EXPECT_EQ(received.size(), sent.size());
}

// Stop closes the serial port, clears the window id and stops timer 1.
TEST_F(SetupEngineTest, StopClosesTheLinksAndRemovesTheWindow) {
  ConnectSerial();
  const WindowId window = engine.Window();
  engine.Stop();
  EXPECT_FALSE(serial.isOpen);
  EXPECT_EQ(engine.Window(), 0u);
  EXPECT_FALSE(loop.TimerRunning(window, CSetupEngine::kTimerId));
  // A second Stop on the stopped engine has to return without failing.
  engine.Stop();
}

}  // namespace
}  // namespace cv::test
