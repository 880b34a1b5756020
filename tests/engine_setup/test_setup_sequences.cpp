// The settings tabs' sequences: a request or a tab selection in, the exact commands out.
#include <cstring>

#include "engine_setup/SetupFixture.h"

namespace cv::test {
namespace {

using Strings = std::vector<std::string>;

// What a case hands over with its request.
enum class Data { kNone, kLevels, kSensorRecord, kSensorAll, kRs232Props, kNetwork, kUnitName,
                  kClock };

// One parameterized case: the tab registered before the request, the request and its parameters,
// which fixture buffer to attach, the exact commands expected on the wire, and the engine state
// expected once they have gone out.
struct SequenceCase {
  const char* name;
  unsigned registration;  // the tab to register first; 0 for the unit page's requests
  unsigned request;
  // For requests whose data travels in lParam this carries the channel index or mode value, e.g. 4
  // in SaveOneIr selects channel 5; it is ignored when the data itself goes in wParam.
  WParam wParam;
  LParam lParam;
  Data data;
  // Compared as a whole vector, so order and count matter; its size is also how many new commands
  // Run waits for.
  Strings wire;
  // Compared with engine.State() as a plain integer after the wire has been checked.
  int endState;
};

// Lets gtest print a failing case by its name instead of dumping the struct.
std::ostream& operator<<(std::ostream& os, const SequenceCase& c) { return os << c.name; }

// Formats `shape` once per channel from `first` to `last` inclusive, e.g.
// Channels("(ReadIOS[%d])", 1, 2) gives "(ReadIOS[1])", "(ReadIOS[2])"; `shape` must hold one %d
// and fit in 64 characters once formatted.
Strings Channels(const char* shape, int first = 1, int last = 8) {
  Strings out;
  char text[64];
  for (int n = first; n <= last; ++n) {
    std::snprintf(text, sizeof text, shape, n);
    out.emplace_back(text);
  }
  return out;
}

// Concatenates the lists in the order given, keeping duplicates.
Strings Join(std::initializer_list<Strings> parts) {
  Strings out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Channel by channel, in the order ASV, ASA, TSM, SSM.
Strings SensorReads() {
  // Channel is the outer loop, so the 32 reads start (ReadASV[1]), (ReadASA[1]), (ReadTSM[1]),
  // (ReadSSM[1]) before any read of channel 2.
  Strings out;
  for (int n = 1; n <= 8; ++n)
    for (const char* m : {"ASV", "ASA", "TSM", "SSM"})
      out.push_back("(Read" + std::string(m) + "[" + std::to_string(n) + "])");
  return out;
}

class SetupSequenceTest : public SetupEngineTest,
                          public ::testing::WithParamInterface<SequenceCase> {
 protected:
  void SetUp() override {
    SetupEngineTest::SetUp();
    for (int i = 0; i < 8; ++i) sensorAll[i] = {i % 4, i + 1, i + 2, 20 + i};
    const std::uint8_t ip[4] = {192, 168, 1, 100}, mask[4] = {255, 255, 255, 0},
                       gateway[4] = {192, 168, 1, 1};
    std::memcpy(network.ipAddress, ip, 4);
    std::memcpy(network.subnetMask, mask, 4);
    std::memcpy(network.gateway, gateway, 4);
    network.tcpPort = 23;
  }

  // Maps a case's Data kind to the value PassBuffer gives for the matching member; kNone and any
  // value outside the enum give 0.
  std::uintptr_t Pointer(Data data) {
    switch (data) {
      case Data::kNone: return 0;
      case Data::kLevels: return PassBuffer(levels);
      case Data::kSensorRecord: return PassBuffer(&sensorRecord);
      case Data::kSensorAll: return PassBuffer(sensorAll);
      case Data::kRs232Props: return PassBuffer(props);
      case Data::kNetwork: return PassBuffer(&network);
      case Data::kUnitName: return PassBuffer(unitName);
      case Data::kClock: return PassBuffer(clock);
    }
    return 0;
  }

  // Sends the request from the idle state and ticks until `count` more commands went out.
  Strings Run(unsigned request, WParam wParam, LParam lParam, std::size_t count) {
    const std::size_t before = unit.wire.size();
    Request(request, wParam, lParam);
    TickUntil([&] { return unit.wire.size() >= before + count; }, 200);
    return unit.Wire(before);
  }

  // Level values the save cases read by channel index; they go out as three digits, e.g. index 4
  // gives "<075>".
  std::int32_t levels[8] = {33, 40, 50, 60, 75, 90, 100, 120};
  // Judging by the SaveOneSensor expectations, the fields are ordered mode, ASV, ASA, TSM: mode 1
  // goes out as SaveSSM <01> and 12 as SaveASV <12>.
  SensorChannelSettings sensorRecord{1, 12, 5, 25};
  SensorChannelSettings sensorAll[8] = {};
  // Sent in order as SaveR1 to SaveR5 by the line-settings save.
  std::uint8_t props[5] = {5, 1, 0, 2, 1};
  NetworkSettings network{};
  // Goes out padded with spaces to sixteen characters inside SaveUN.
  char unitName[17] = "Hall B";
  // Sent to the unit verbatim as a single command, followed by "\rGETRTC\r".
  char clock[50] = "SETDATE[7.03-09-25]\r\nSETTIME[14:05:00]\r\n";
  // Registered as the tab for the cases and most tests, recording every message the engine posts
  // to it.
  CRecordingWindow tab;
};

// Registers the case's tab unless it is 0, connects over serial, attaches the data, and checks
// both the commands sent and the final state.
TEST_P(SetupSequenceTest, SendsExactlyTheseCommands) {
  const SequenceCase& c = GetParam();
  if (c.registration != 0) Register(tab, c.registration);
  ConnectSerial();
  // These four kinds travel in wParam; levels and sensor buffers travel in lParam, so that wParam
  // stays free for the channel index.
  const bool dataInWParam = c.data == Data::kRs232Props || c.data == Data::kNetwork ||
                            c.data == Data::kUnitName || c.data == Data::kClock;
  const WParam w = dataInWParam ? Pointer(c.data) : c.wParam;
  const LParam l = dataInWParam || c.data == Data::kNone ? c.lParam
                                                         : static_cast<LParam>(Pointer(c.data));
  EXPECT_EQ(Run(c.request, w, l, c.wire.size()), c.wire);
  EXPECT_EQ(engine.State(), c.endState);
}

// The command that ends the tab sequences that finish in state 97.
const Strings kProbe = {"(OpenUB)"};

// Sensor and status cases end in a poll (states 91 and 93) rather than in the probe. SaveRcLowByte
// shows that only the low byte of 0x107 is sent. SaveOneSensorOutOfRange shows that index 8 still
// writes channel 1. In SensorMode1, lParam 7 becomes the ASV value after mode 01 is written.
// SaveNetwork ends with (AppNET) in state 24. The lambda names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Tabs, SetupSequenceTest,
    ::testing::Values(
        SequenceCase{"NetworkRead", UM_REG_TCPIP_TAB, UM_TAB_SELECTED, 0, 0, Data::kNone,
                     {"(ReadMC)", "(ReadIP)", "(ReadSM)", "(ReadDG)", "(ReadPT)", "(OpenUB)"}, 97},
        SequenceCase{"Rs232Read", UM_REG_RS232_TAB, UM_TAB_SELECTED, 1, 0, Data::kNone,
                     {"(ReadRC)", "(ReadR1)", "(ReadR2)", "(ReadR3)", "(ReadR4)", "(ReadR5)",
                      "(ReadIC)", "(OpenUB)"}, 97},
        SequenceCase{"IrRead", UM_REG_IR_TAB, UM_TAB_SELECTED, 2, 0, Data::kNone,
                     Join({Channels("(ReadIRO[%d])"), kProbe}), 97},
        SequenceCase{"RsoRead", UM_REG_RSTX_TAB, UM_TAB_SELECTED, 3, 0, Data::kNone,
                     Join({Channels("(ReadRSO[%d])"), kProbe}), 97},
        SequenceCase{"TroRead", UM_REG_TRIGGER_TAB, UM_TAB_SELECTED, 4, 0, Data::kNone,
                     Join({Channels("(ReadTRO[%d])"), kProbe}), 97},
        SequenceCase{"SensorReadThenPoll", UM_REG_SENSOR_TAB, UM_TAB_SELECTED, 5, 0, Data::kNone,
                     Join({SensorReads(), {"(ReadSSS)", "(ReadSSS)", "(ReadSSS)"}}), 91},
        SequenceCase{"StatusPoll", UM_REG_STATUS_TAB, UM_TAB_SELECTED, 6, 0, Data::kNone,
                     Join({Channels("(ReadIOS[%d])"), {"(ReadL1)", "(ReadL2)", "(ReadIS)"},
                           Channels("(ReadIOS[%d])", 1, 2)}), 93},
        SequenceCase{"UnitName", 0, UM_SAVE_UNIT_NAME, 0, 0, Data::kUnitName,
                     {"(SaveUN<Hall B          >)", "(ReadUN)", "(OpenUB)"}, 97},
        SequenceCase{"Clock", 0, UM_SET_CLOCK, 0, 0, Data::kClock,
                     {"SETDATE[7.03-09-25]\r\nSETTIME[14:05:00]\r\n", "\rGETRTC\r", "(OpenUB)"},
                     97},
        SequenceCase{"SaveRcLowByte", UM_REG_RS232_TAB, UM_SAVE_RC, 0x107, 0, Data::kNone,
                     {"(SaveRC<7>)", "(OpenUB)"}, 97},
        SequenceCase{"SaveLineSettings", UM_REG_RS232_TAB, UM_SAVE_RS232_PROPS, 0, 0,
                     Data::kRs232Props,
                     {"(SaveR1<5>)", "(SaveR2<1>)", "(SaveR3<0>)", "(SaveR4<2>)", "(SaveR5<1>)",
                      "(AppMRP)", "(OpenUB)"}, 97},
        SequenceCase{"SaveIc", UM_REG_RS232_TAB, UM_SAVE_IC, 1, 0, Data::kNone,
                     {"(SaveIC<1>)", "(OpenUB)"}, 97},
        SequenceCase{"SaveOneIr", UM_REG_IR_TAB, UM_SAVE_IRO, 4, 0, Data::kLevels,
                     {"(SaveIRO[5]<075>)", "(OpenUB)"}, 97},
        SequenceCase{"SaveOneRso", UM_REG_RSTX_TAB, UM_SAVE_RSO, 7, 0, Data::kLevels,
                     {"(SaveRSO[8]<120>)", "(OpenUB)"}, 97},
        SequenceCase{"SaveOneTro", UM_REG_TRIGGER_TAB, UM_SAVE_TRO, 0, 0, Data::kLevels,
                     {"(SaveTRO[1]<033>)", "(OpenUB)"}, 97},
        SequenceCase{"SaveAllTro", UM_REG_TRIGGER_TAB, UM_SAVE_TRO_ALL, 5, 0, Data::kLevels,
                     {"(SaveTRO[1]<033>)", "(SaveTRO[2]<040>)", "(SaveTRO[3]<050>)",
                      "(SaveTRO[4]<060>)", "(SaveTRO[5]<075>)", "(SaveTRO[6]<090>)",
                      "(SaveTRO[7]<100>)", "(SaveTRO[8]<120>)", "(OpenUB)"}, 97},
        SequenceCase{"SaveOneSensor", UM_REG_SENSOR_TAB, UM_SAVE_SENSOR, 0, 0,
                     Data::kSensorRecord,
                     {"(SaveASV[1]<12>)", "(SaveASA[1]<05>)", "(SaveTSM[1]<25>)",
                      "(SaveSSM[1]<01>)", "(ReadSSS)"}, 91},
        SequenceCase{"SaveOneSensorOutOfRange", UM_REG_SENSOR_TAB, UM_SAVE_SENSOR, 8, 0,
                     Data::kSensorRecord,
                     {"(SaveASV[1]<12>)", "(SaveASA[1]<05>)", "(SaveTSM[1]<25>)",
                      "(SaveSSM[1]<01>)", "(ReadSSS)"}, 91},
        SequenceCase{"SensorMode1", UM_REG_SENSOR_TAB, UM_SENSOR_MODE1, 0, 7, Data::kNone,
                     {"(SaveSSM[1]<01>)", "(SaveASV[1]<07>)", "(ReadSSS)"}, 91},
        SequenceCase{"SensorMode2", UM_REG_SENSOR_TAB, UM_SENSOR_MODE2, 2, 17, Data::kNone,
                     {"(SaveSSM[3]<02>)", "(SaveASA[3]<17>)", "(ReadSSS)"}, 91},
        SequenceCase{"SaveNetwork", UM_REG_TCPIP_TAB, UM_SAVE_NETWORK, 0, 0, Data::kNetwork,
                     {"(SaveIP<C0A80164>)", "(SaveSM<FFFFFF00>)", "(SaveDG<C0A80101>)",
                      "(SavePT<1700>)", "(AppNET)"}, 24}),
    [](const auto& param) { return std::string(param.param.name); });

// The override changes levels[5] and levels[0] as (SaveIRO[2]) is answered; channel 6 then goes
// out as 099 while channel 1 has already gone out as 033, so each command reads the buffer at the
// moment it is built.
TEST_F(SetupSequenceTest, SaveAllReadsEachLevelWhenItsCommandIsBuilt) {
  CRecordingWindow irTab;
  Register(irTab, UM_REG_IR_TAB);
  ConnectSerial();
  // The page changes channel 6 while channel 2 is being written, and channel 1 afterwards.
  unit.overrideAnswer = [&](const std::string& cmd) -> std::optional<std::string> {
    // rfind with position 0 only matches at the start, which makes it a prefix test; returning
    // nullopt keeps the unit's normal answer.
    if (cmd.rfind("(SaveIRO[2]", 0) == 0) {
      levels[5] = 99;
      levels[0] = 1;
    }
    return std::nullopt;
  };
  // Nine commands: eight saves and the closing probe.
  const Strings wire = Run(UM_SAVE_IRO_ALL, 0, static_cast<LParam>(PassBuffer(levels)), 9);
  EXPECT_EQ(wire, (Strings{"(SaveIRO[1]<033>)", "(SaveIRO[2]<040>)", "(SaveIRO[3]<050>)",
                           "(SaveIRO[4]<060>)", "(SaveIRO[5]<075>)", "(SaveIRO[6]<099>)",
                           "(SaveIRO[7]<100>)", "(SaveIRO[8]<120>)", "(OpenUB)"}));
  const auto saved = irTab.Of(UM_IRO_SAVED);
  ASSERT_EQ(saved.size(), 8u);
  // Each save is reported with its zero-based channel index, in channel order.
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(saved[i].wParam, i);
}

TEST_F(SetupSequenceTest, WriteAllSensorsSendsThirtyTwoCommandsThenPolls) {
  Register(tab, UM_REG_SENSOR_TAB);
  ConnectSerial();
  // 33 commands: four saves for each of the eight channels, then a single status poll.
  const Strings wire = Run(UM_SAVE_SENSOR_ALL, 0, static_cast<LParam>(PassBuffer(sensorAll)), 33);
  Strings expected;
  char text[32];
  for (int i = 0; i < 8; ++i) {
    const auto& s = sensorAll[i];
    // Per channel the order is ASV, ASA, TSM, SSM, each value in two digits.
    for (auto [m, v] : {std::pair{"ASV", s.asv}, {"ASA", s.asa}, {"TSM", s.tsm}, {"SSM", s.ssm}}) {
      std::snprintf(text, sizeof text, "(Save%s[%d]<%02d>)", m, i + 1, v);
      expected.emplace_back(text);
    }
  }
  expected.emplace_back("(ReadSSS)");
  EXPECT_EQ(wire, expected);
  EXPECT_EQ(wire[31], "(SaveSSM[8]<03>)");
  // Only the mode writes are reported, one per channel.
  EXPECT_EQ(tab.Of(UM_SSM_SAVED).size(), 8u);
}

// Selecting the IR tab is reported to it at once; after 12 ticks each reply is reported with the
// zero-based index of the command it answered, e.g. index 2 carries 30.
TEST_F(SetupSequenceTest, ValueRepliesCarryTheChannelOfTheirCommand) {
  Register(tab, UM_REG_IR_TAB);
  ConnectSerial();
  Request(UM_TAB_SELECTED, 2);
  EXPECT_EQ(tab.Of(UM_IR_TAB_SELECTED).size(), 1u);
  Tick(12);
  const auto values = tab.Of(UM_IRO_VALUE);
  ASSERT_EQ(values.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(values[i].wParam, i);
    EXPECT_EQ(values[i].lParam, static_cast<LParam>((i + 1) * 10));
  }
}

// After the mode write, the set value and the first poll, six more ticks of polling must report at
// least three statuses, the last being "81", while the engine stays in the sensor poll.
TEST_F(SetupSequenceTest, SensorPollPassesEachStatusOn) {
  Register(tab, UM_REG_SENSOR_TAB);
  ConnectSerial();
  Run(UM_SENSOR_MODE1, 0, 7, 3);
  Tick(6);
  const auto statuses = tab.Of(UM_SENSOR_STATUS);
  ASSERT_GE(statuses.size(), 3u);
  EXPECT_EQ(statuses.back().text, "81");
  EXPECT_EQ(tab.Of(UM_SSM_SAVED).at(0).wParam, 0u);
  EXPECT_EQ(engine.State(), CSetupEngine::kStateSensorPoll);
}

// Three port reads have gone out when the refresh arrives; the next commands start again at port
// 1, not at port 4.
TEST_F(SetupSequenceTest, StatusRefreshRestartsThePollAtTheFirstPort) {
  Register(tab, UM_REG_STATUS_TAB);
  ConnectSerial();
  Run(UM_TAB_SELECTED, 6, 0, 3);  // IOS 1..3
  const Strings wire = Run(UM_STATUS_REFRESH, 0, 0, 2);
  EXPECT_EQ(wire, (Strings{"(ReadIOS[1])", "(ReadIOS[2])"}));
  EXPECT_EQ(tab.Of(UM_IOS_VALUE).at(0).text, "IR");
}

// An empty answer to (ReadL2) leaves the engine waiting; the disconnection must appear on exactly
// the 21st tick after that command, not before, and the unit page gets a single UM_LINK_LOST.
TEST_F(SetupSequenceTest, MissingReplyInTheStatusPollEndsInTheDisconnection) {
  CRecordingWindow unitPage;
  Register(unitPage, UM_REG_UNIT_PAGE);
  Register(tab, UM_REG_STATUS_TAB);
  ConnectSerial();
  unit.overrideAnswer = [](const std::string& cmd) -> std::optional<std::string> {
    if (cmd == "(ReadL2)") return std::string();
    return std::nullopt;
  };
  // Ten commands: eight port reads, (ReadL1) and (ReadL2).
  Run(UM_TAB_SELECTED, 6, 0, 10);  // up to (ReadL2)
  ASSERT_EQ(unit.wire.back(), "(ReadL2)");
  Tick(20);
  EXPECT_NE(frame.Status(), "Disconnected!!! Check the Cable Connection");
  Tick();
  EXPECT_EQ(frame.Status(), "Disconnected!!! Check the Cable Connection");
  EXPECT_EQ(unitPage.Of(UM_LINK_LOST).size(), 1u);
}

// An answer with the wrong word counts as no answer, so the save times out after 21 ticks and is
// never reported to the tab.
TEST_F(SetupSequenceTest, WrongAcknowledgementWordTimesOut) {
  Register(tab, UM_REG_TCPIP_TAB);
  ConnectSerial();
  unit.overrideAnswer = [](const std::string& cmd) -> std::optional<std::string> {
    if (cmd.rfind("(SaveIP", 0) == 0) return std::string("(OKAY)");
    return std::nullopt;
  };
  Run(UM_SAVE_NETWORK, PassBuffer(&network), 0, 1);
  Tick(21);
  EXPECT_EQ(frame.Status(), "Disconnected!!! Check the Cable Connection");
  EXPECT_TRUE(tab.Of(UM_IP_SAVED).empty());
}

// After the five commands of a network save over serial, one tick closes the port, shows the
// reboot notice, goes back to scanning at a 2000 period and reports no link loss; each of the four
// saved messages arrives once.
TEST_F(SetupSequenceTest, NetworkSaveOnSerialRestartsWithoutReportingALoss) {
  CRecordingWindow unitPage, tabHost;
  Register(unitPage, UM_REG_UNIT_PAGE);
  Register(tabHost, UM_REG_TAB_HOST);
  Register(tab, UM_REG_TCPIP_TAB);
  ConnectSerial();
  Run(UM_SAVE_NETWORK, PassBuffer(&network), 0, 5);
  Tick();
  EXPECT_EQ(frame.Status(), "Rebooting... Please wait around 10 seconds!!! ");
  EXPECT_EQ(engine.State(), CSetupEngine::kStateScan);
  EXPECT_EQ(Period(), 2000u);
  EXPECT_FALSE(serial.isOpen);
  EXPECT_TRUE(unitPage.Of(UM_LINK_LOST).empty());
  EXPECT_TRUE(tabHost.Of(UM_LINK_LOST).empty());
  for (unsigned id : {UM_IP_SAVED, UM_SM_SAVED, UM_DG_SAVED, UM_PT_SAVED})
    EXPECT_EQ(tab.Of(id).size(), 1u) << id;

  // Found again, at the slow pace.
  const std::uint64_t start = loop.Now();
  ASSERT_GT(TickUntil([&] { return engine.State() == CSetupEngine::kStateIdle; }), 0);
  // Finding the unit again must take at least ten periods of 2000.
  EXPECT_GE(loop.Now() - start, 10u * 2000u);
  EXPECT_EQ(Period(), 2000u);
}

// Over TCP/IP the same save closes the socket and asks the user to reconnect instead of scanning
// again.
TEST_F(SetupSequenceTest, NetworkSaveOverTcpAsksForAReconnection) {
  Register(tab, UM_REG_TCPIP_TAB);
  Request(UM_SET_LINK_TYPE, kLinkTcpIp);
  tcp.Connect("127.0.0.1", 5000);
  tcp.FinishConnect(true);
  ASSERT_GT(TickUntil([&] { return engine.State() == CSetupEngine::kStateIdle; }), 0);
  Tick();
  Run(UM_SAVE_NETWORK, PassBuffer(&network), 0, 5);
  Tick();
  EXPECT_EQ(frame.Status(), "Rebooting... Please reconnect TCP/IP after 10 seconds later!!! ");
  EXPECT_FALSE(tcp.IsOpen());
  EXPECT_EQ(Period(), 2000u);
}

// Three IR reads have gone out when the save arrives; the next two commands belong to the save,
// and none of the remaining reads follow.
TEST_F(SetupSequenceTest, RequestReplacesTheRunningSequenceAtOnce) {
  Register(tab, UM_REG_IR_TAB);
  ConnectSerial();
  Run(UM_TAB_SELECTED, 2, 0, 3);
  const Strings wire = Run(UM_SAVE_IC, 1, 0, 2);
  EXPECT_EQ(wire, (Strings{"(SaveIC<1>)", "(OpenUB)"}));
}

// Each request lacks either its registered page or its buffer, so the engine must stay idle and
// send nothing over four ticks.
TEST_F(SetupSequenceTest, RequestsWithoutTheirDataOrPageAreIgnored) {
  ConnectSerial();
  Request(UM_SAVE_NETWORK, PassBuffer(&network));  // the TCP/IP tab has not registered
  Request(UM_STATUS_REFRESH);                      // nor has the Status tab
  Request(UM_SAVE_IRO, 0, 0);                      // no levels
  Request(UM_SAVE_SENSOR_ALL, 0, 0);
  Request(UM_SAVE_RS232_PROPS, 0);
  Request(UM_SAVE_UNIT_NAME, 0);
  Request(UM_SET_CLOCK, 0);
  EXPECT_EQ(engine.State(), CSetupEngine::kStateIdle);
  const std::size_t before = unit.wire.size();
  Tick(4);
  EXPECT_EQ(unit.wire.size(), before);
}

}  // namespace
}  // namespace cv::test
