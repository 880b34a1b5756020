// The setup engine on the real loop and the real links against the simulated unit: over a
// pseudo-terminal and over loopback TCP. Waits are bounded by generous limits only as a guard
// against hanging; nothing is asserted about how long anything takes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "link/SerialLink.h"
#include "link/TcpLink.h"
#include "msg/Messages.h"
#include "msg/qt/QtMessageLoop.h"
#include "protocol/Catalogue.h"
#include "protocol/setup/SetupEngine.h"
#include "sim/SimServer.h"
#include "support/Recorders.h"
#include "support/QtApp.h"

namespace cv::test {
namespace {

// This is the upper limit for any single wait. kLost is the frame status that marks a lost unit,
// counted by Losses.
constexpr int kGuardMs = 20000;
constexpr const char* kLost = "Disconnected!!! Check the Cable Connection";


// Runs the real event loop until pred holds or the guard runs out.
bool RunUntil(const std::function<bool()>& pred, int guardMs = kGuardMs) {
  // If the condition already holds, no event loop is entered.
  if (pred()) return true;
  QElapsedTimer elapsed;
  elapsed.start();
  // A nested event loop, which delivers the engine's posted messages and the link events, is
  // polled every 2 ms. It quits when pred holds or the guard has passed.
  QEventLoop events;
  QTimer check;
  check.setInterval(2);
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (pred() || elapsed.elapsed() > guardMs) events.quit();
  });
  check.start();
  events.exec();
  // The result is pred's own value, so running out of the guard returns false.
  return pred();
}

class SetupEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::QtApp();
    // mkdtemp turns the X's into a unique name. The simulated unit's link path is created inside
    // that directory.
    char dir[] = "/tmp/cv-setup-e2e-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    m_dir = dir;
  }
  void TearDown() override {
    // The engine is destroyed before the server it talks to is stopped, and the directory is
    // removed last, ignoring any error.
    engine.reset();
    if (server) server->Stop();
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
  }

  void StartServer(SimServerOptions::Transport transport) {
    SimServerOptions options;
    options.transport = transport;
    options.linkPath = m_dir + "/unit";
    options.restartDelayMs = 200;
    server = std::make_unique<CSimServer>(options);
    std::string error;
    ASSERT_TRUE(server->Start(&error)) << error;
  }

  void StartEngine(PortTable ports) {
    // The test supplies the port table. The serial test puts an absent path first, so one scan
    // attempt fails before the server's path.
    engine = std::make_unique<CSetupEngine>(loop, frame, serial, tcp, std::move(ports));
    engine->Start();
  }

  WindowId Register(CRecordingWindow& page, unsigned registration) {
    const WindowId id = loop.AddWindow(page, engine->Window());
    loop.Post(id, registration, id, 0);
    // Unlike the fixture's Register, nothing is run here. The registration is delivered the next
    // time RunUntil runs the loop.
    return id;
  }

  void Request(unsigned id, WParam wParam = 0, LParam lParam = 0) {
    loop.Post(engine->Window(), id, wParam, lParam);
  }

  bool Idle() const { return engine->State() == CSetupEngine::kStateIdle; }

  // Times the frame has shown the unit lost.
  std::size_t Losses() const {
    // This counts every lost status in the frame's history, not only the current one.
    return static_cast<std::size_t>(
        std::count(frame.statusTexts.begin(), frame.statusTexts.end(), kLost));
  }

  // Makes a request (or a tab selection) and runs until it is done. `start` posts it and returns
  // the test of its end, counted from what the pages held when it was posted, so nothing from an
  // earlier request or an earlier connection counts. A unit lost meanwhile (a reply later than
  // the engine's 20 ticks on a loaded machine) is found again by the engine, and the request is
  // then made again, as the user would make it. Over TCP/IP the engine waits for a new
  // connection, which `reconnect` makes as the connection dialog would.
  bool Ask(const std::function<std::function<bool()>()>& start) {
    // There are up to three attempts. Each records the loss count, posts through start, and waits
    // until the request is done or a new loss appears.
    for (int attempt = 0; attempt < 3; ++attempt) {
      const std::size_t losses = Losses();
      const std::function<bool()> done = start();
      if (!RunUntil([&] { return done() || Losses() != losses; })) return false;
      // Done wins even if a loss came as well.
      if (done()) return true;
      // Over TCP/IP the engine needs a new connection before it can find the unit again. Over
      // serial, reconnect is empty and the scan finds the unit by itself.
      if (reconnect) reconnect();
      // Waits for the engine to reach idle again before the request is made once more; a timeout
      // ends Ask with false.
      if (!RunUntil([&] { return Idle(); })) return false;
    }
    return false;
  }
  std::function<void()> reconnect;

  // Notifications `id` at `page` from index `from` on, at most `count` of them.
  static std::vector<CRecordingWindow::Entry> Since(const CRecordingWindow& page, unsigned id,
                                                    std::size_t from, std::size_t count = 1000) {
    // Copies entries from index from onward, at most count of them; a from past the end gives an
    // empty list.
    const auto all = page.Of(id);
    std::vector<CRecordingWindow::Entry> out;
    for (std::size_t i = from; i < all.size() && out.size() < count; ++i) out.push_back(all[i]);
    return out;
  }
  // The test of a read sequence's end: `count` notifications `id` since `from`, engine back in
  // `endState`.
  std::function<bool()> Got(const CRecordingWindow& page, unsigned id, std::size_t from,
                            std::size_t count, int endState = CSetupEngine::kStateIdle) {
    // The page is captured by reference, so it must outlive the returned test. endState lets
    // sensor requests end in the sensor poll state.
    return [this, &page, id, from, count, endState] {
      return page.Of(id).size() >= from + count && engine->State() == endState;
    };
  }
  // Delivers what the engine has posted, so that a notification it should not have posted is
  // seen before the test looks.
  void DeliverPosted() { QCoreApplication::sendPostedEvents(&loop, 0); }

  template <typename Fn>
  auto Unit(Fn&& fn) {
    // Runs fn against the simulated unit through the server, and returns what WithUnit returns.
    return server->WithUnit(std::forward<Fn>(fn));
  }

  std::string m_dir;
  CQtMessageLoop loop;
  CRecordingFrame frame;
  CSerialLink serial;
  CTcpLink tcp;
  std::unique_ptr<CSimServer> server;
  std::unique_ptr<CSetupEngine> engine;
};

std::vector<std::uint8_t> Bytes(std::string_view hex, std::size_t count) {
  // The vector is zero-filled to count bytes before HexToBytes fills it from the hex text.
  std::vector<std::uint8_t> out(count);
  HexToBytes(hex, out.data(), count);
  return out;
}

TEST_F(SetupEndToEndTest, SerialUnitIsFoundReadWrittenLostAndFoundAgain) {
  StartServer(SimServerOptions::Transport::kPty);
  // The absent path is tried and fails first, then the pseudo-terminal path is opened.
  StartEngine({m_dir + "/absent", server->Path()});
  CRecordingWindow unitPage, tabHost, tcpTab, rs232Tab, irTab, rstxTab, triggerTab, sensorTab,
      statusTab;
  Register(unitPage, UM_REG_UNIT_PAGE);
  Register(tabHost, UM_REG_TAB_HOST);
  Register(tcpTab, UM_REG_TCPIP_TAB);
  Register(rs232Tab, UM_REG_RS232_TAB);
  Register(irTab, UM_REG_IR_TAB);
  Register(rstxTab, UM_REG_RSTX_TAB);
  Register(triggerTab, UM_REG_TRIGGER_TAB);
  Register(sensorTab, UM_REG_SENSOR_TAB);
  Register(statusTab, UM_REG_STATUS_TAB);

  // Found, identified, unit information read.
  ASSERT_TRUE(RunUntil([&] { return !unitPage.Of(UM_CLOCK_VALUE).empty() && Idle(); }));
  EXPECT_NE(std::find(frame.statusTexts.begin(), frame.statusTexts.end(),
                      "Connected Successfully!!!"),
            frame.statusTexts.end());
  EXPECT_TRUE(frame.NextEnabled());
  Unit([&](CSimUnit& u) {
    EXPECT_EQ(unitPage.Of(UM_DEVICE_NAME).at(0).text, u.DeviceName());
    EXPECT_EQ(unitPage.Of(UM_UNIT_NAME).at(0).text, u.UnitName());
    EXPECT_EQ(unitPage.Of(UM_BOOTLOADER_VERSION).at(0).text, u.BootVersion());
    EXPECT_EQ(unitPage.Of(UM_FIRMWARE_VERSION).at(0).text, u.AppVersion());
    EXPECT_EQ(unitPage.Of(UM_FPGA_VERSION).at(0).text, u.FpgaVersion());
    EXPECT_EQ(unitPage.Of(UM_RELEASE_DATE).at(0).text, u.ReleaseDate());
    EXPECT_EQ(unitPage.Of(UM_CLOCK_VALUE).at(0).text, u.ClockText());
  });
  // Tab reads wait for the unit's first UNIT_ANSWERED after identification.
  ASSERT_TRUE(RunUntil([&] { return !tabHost.Of(UM_UNIT_ANSWERED).empty(); }));

  // Every tab's values, each from the read its selection started.
  std::size_t ptFrom = 0, icFrom = 0, iroFrom = 0, rsoFrom = 0, troFrom = 0, ssmFrom = 0,
              statusFrom = 0, iosFrom = 0, isFrom = 0;
  // from is taken by reference and set when the selection is posted, so later Since calls start at
  // this read's notifications. Tab indexes 0 to 6 are the TCP/IP, RS-232, IR, RS-TX, trigger,
  // sensor and Status tabs.
  const auto select = [&](WParam tab, std::size_t& from, const CRecordingWindow& page,
                          unsigned last, std::size_t count, int endState) {
    return Ask([&, tab, last, count, endState] {
      from = page.Of(last).size();
      Request(UM_TAB_SELECTED, tab);
      return Got(page, last, from, count, endState);
    });
  };
  ASSERT_TRUE(select(0, ptFrom, tcpTab, UM_PT_VALUE, 1, CSetupEngine::kStateIdle));
  ASSERT_TRUE(select(1, icFrom, rs232Tab, UM_IC_VALUE, 1, CSetupEngine::kStateIdle));
  ASSERT_TRUE(select(2, iroFrom, irTab, UM_IRO_VALUE, 8, CSetupEngine::kStateIdle));
  ASSERT_TRUE(select(3, rsoFrom, rstxTab, UM_RSO_VALUE, 8, CSetupEngine::kStateIdle));
  ASSERT_TRUE(select(4, troFrom, triggerTab, UM_TRO_VALUE, 8, CSetupEngine::kStateIdle));
  // The sensor tab's read ends in the status poll, which has answered once.
  ASSERT_TRUE(Ask([&] {
    ssmFrom = sensorTab.Of(UM_SSM_VALUE).size();
    statusFrom = sensorTab.Of(UM_SENSOR_STATUS).size();
    Request(UM_TAB_SELECTED, 5);
    // The sensor read is done once all eight SSM values have arrived, at least one status has
    // come, and the engine is polling.
    return std::function<bool()>([&] {
      return sensorTab.Of(UM_SSM_VALUE).size() >= ssmFrom + 8 &&
             sensorTab.Of(UM_SENSOR_STATUS).size() > statusFrom &&
             engine->State() == CSetupEngine::kStateSensorPoll;
    });
  }));
  // The Status tab's poll goes round: after IOS[1..8], L1, L2 and IS it starts again at IOS[1].
  ASSERT_TRUE(Ask([&] {
    iosFrom = statusTab.Of(UM_IOS_VALUE).size();
    isFrom = statusTab.Of(UM_IS_VALUE).size();
    Request(UM_TAB_SELECTED, 6);
    // More than eight IOS values since iosFrom means the poll has passed IS and gone back to
    // IOS[1].
    return std::function<bool()>([&] {
      return statusTab.Of(UM_IS_VALUE).size() > isFrom &&
             statusTab.Of(UM_IOS_VALUE).size() > iosFrom + 8;
    });
  }));
  Unit([&](CSimUnit& u) {
    const SimNetwork net = u.Network();
    const auto text = [](const CRecordingWindow& page, unsigned id) {
      return page.Of(id).back().text;
    };
    // Network values arrive as hex text: six bytes of MAC, four each of address, mask and gateway.
    // PortFromHex decodes the port.
    EXPECT_EQ(Bytes(text(tcpTab, UM_MC_VALUE), 6),
              std::vector<std::uint8_t>(net.mac.begin(), net.mac.end()));
    EXPECT_EQ(Bytes(text(tcpTab, UM_IP_VALUE), 4),
              std::vector<std::uint8_t>(net.ip.begin(), net.ip.end()));
    EXPECT_EQ(Bytes(text(tcpTab, UM_SM_VALUE), 4),
              std::vector<std::uint8_t>(net.mask.begin(), net.mask.end()));
    EXPECT_EQ(Bytes(text(tcpTab, UM_DG_VALUE), 4),
              std::vector<std::uint8_t>(net.gateway.begin(), net.gateway.end()));
    EXPECT_EQ(PortFromHex(text(tcpTab, UM_PT_VALUE)), net.port);
    EXPECT_EQ(static_cast<int>(rs232Tab.Of(UM_RC_VALUE).back().wParam), u.Rs232ControlMode());
    const unsigned rIds[5] = {UM_R1_VALUE, UM_R2_VALUE, UM_R3_VALUE, UM_R4_VALUE, UM_R5_VALUE};
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(static_cast<int>(rs232Tab.Of(rIds[i]).back().wParam),
                u.Rs232Properties()[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(static_cast<int>(rs232Tab.Of(UM_IC_VALUE).back().wParam), u.IrControlMode());
    const auto iro = Since(irTab, UM_IRO_VALUE, iroFrom, 8);
    const auto rso = Since(rstxTab, UM_RSO_VALUE, rsoFrom, 8);
    const auto tro = Since(triggerTab, UM_TRO_VALUE, troFrom, 8);
    const auto ssm = Since(sensorTab, UM_SSM_VALUE, ssmFrom, 8);
    // ASV, ASA and TSM are indexed from ssmFrom as well. This lines up only while each sensor read
    // notifies all four once per channel.
    const auto asv = Since(sensorTab, UM_ASV_VALUE, ssmFrom, 8);
    const auto asa = Since(sensorTab, UM_ASA_VALUE, ssmFrom, 8);
    const auto tsm = Since(sensorTab, UM_TSM_VALUE, ssmFrom, 8);
    const auto ios = Since(statusTab, UM_IOS_VALUE, iosFrom, 8);
    ASSERT_EQ(iro.size(), 8u);
    ASSERT_EQ(ios.size(), 8u);
    for (int n = 1; n <= 8; ++n) {
      const auto at = static_cast<std::size_t>(n - 1);
      // wParam carries the zero-based channel index, and lParam the level.
      EXPECT_EQ(iro[at].wParam, at);
      EXPECT_EQ(iro[at].lParam, u.OutputLevel(SimOutput::kIr, n));
      EXPECT_EQ(rso.at(at).lParam, u.OutputLevel(SimOutput::kRs232, n));
      EXPECT_EQ(tro.at(at).lParam, u.OutputLevel(SimOutput::kTrigger, n));
      const SimSensor sensor = u.Sensor(n);
      EXPECT_EQ(asv.at(at).lParam, sensor.asv);
      EXPECT_EQ(asa.at(at).lParam, sensor.asa);
      EXPECT_EQ(tsm.at(at).lParam, sensor.tsm);
      EXPECT_EQ(ssm.at(at).lParam, sensor.ssm);
      EXPECT_EQ(ios[at].wParam, at);
      EXPECT_EQ(ios[at].text, u.PortStatus(n));
    }
    EXPECT_EQ(Since(sensorTab, UM_SENSOR_STATUS, statusFrom).at(0).text, u.SensorStatusText());
    EXPECT_EQ(statusTab.Of(UM_L1_VALUE).back().text, u.RelayState(1));
    EXPECT_EQ(statusTab.Of(UM_L2_VALUE).back().text, u.RelayState(2));
    EXPECT_EQ(statusTab.Of(UM_IS_VALUE).back().text, u.IrSensorState());
  });

  // One write per family, each confirmed in the unit.
  char name[17] = "E2E-Unit";
  ASSERT_TRUE(Ask([&] {
    const std::size_t from = unitPage.Of(UM_UNIT_NAME).size();
    Request(UM_SAVE_UNIT_NAME, PassBuffer(name));
    return std::function<bool()>([&, from] {
      const auto read = Since(unitPage, UM_UNIT_NAME, from);
      return !read.empty() && read.back().text == "E2E-Unit        " && Idle();
    });
  }));
  EXPECT_EQ(Unit([](CSimUnit& u) { return u.UnitName(); }), "E2E-Unit        ");

  // "7.03-09-25" is taken as day of week 7, month 3, day 9, year 2025, and the time as 14:05.
  // Seconds are not checked.
  char clock[50] = "SETDATE[7.03-09-25]\r\nSETTIME[14:05:00]\r\n";
  ASSERT_TRUE(Ask([&] {
    const std::size_t from = unitPage.Of(UM_CLOCK_VALUE).size();
    Request(UM_SET_CLOCK, PassBuffer(clock));
    return Got(unitPage, UM_CLOCK_VALUE, from, 1);
  }));
  const SimClock set = Unit([](CSimUnit& u) { return u.Clock(); });
  EXPECT_EQ(set.dayOfWeek, 7);
  EXPECT_EQ(set.year, 2025);
  EXPECT_EQ(set.month, 3);
  EXPECT_EQ(set.day, 9);
  EXPECT_EQ(set.hour, 14);
  EXPECT_EQ(set.minute, 5);

  std::uint8_t props[5] = {3, 1, 2, 0, 1};
  int applied = 0;
  ASSERT_TRUE(Ask([&] {
    // The apply count is read again on each attempt, so exactly one more apply is expected after
    // the request that succeeded.
    applied = Unit([](CSimUnit& u) { return u.Rs232PropertiesApplied(); });
    const std::size_t from = rs232Tab.Of(UM_R5_SAVED).size();
    Request(UM_SAVE_RS232_PROPS, PassBuffer(props));
    return Got(rs232Tab, UM_R5_SAVED, from, 1);
  }));
  EXPECT_EQ(Unit([](CSimUnit& u) { return u.Rs232Properties(); }),
            (std::array<int, 5>{3, 1, 2, 0, 1}));
  EXPECT_EQ(Unit([](CSimUnit& u) { return u.Rs232PropertiesApplied(); }), applied + 1);

  std::int32_t levels[8] = {33, 40, 50, 60, 75, 90, 100, 120};
  ASSERT_TRUE(Ask([&] {
    const std::size_t from = triggerTab.Of(UM_TRO_SAVED).size();
    // The eight levels go in lParam with wParam 0. Each channel reports its own TRO_SAVED, eight
    // in all.
    Request(UM_SAVE_TRO_ALL, 0, static_cast<LParam>(PassBuffer(levels)));
    return Got(triggerTab, UM_TRO_SAVED, from, 8);
  }));
  for (int n = 1; n <= 8; ++n) {
    EXPECT_EQ(Unit([n](CSimUnit& u) { return u.OutputLevel(SimOutput::kTrigger, n); }),
              levels[n - 1]);
  }

  // These are SSM 1, ASV 12, ASA 7 and TSM 30. Written with wParam 2, the zero-based index, they
  // land in the simulated unit's sensor 3.
  SensorChannelSettings record{1, 12, 7, 30};
  ASSERT_TRUE(Ask([&] {
    const std::size_t from = sensorTab.Of(UM_SSM_SAVED).size();
    Request(UM_SAVE_SENSOR, 2, static_cast<LParam>(PassBuffer(&record)));
    return Got(sensorTab, UM_SSM_SAVED, from, 1, CSetupEngine::kStateSensorPoll);
  }));
  EXPECT_EQ(sensorTab.Of(UM_SSM_SAVED).back().wParam, 2u);
  const SimSensor written = Unit([](CSimUnit& u) { return u.Sensor(3); });
  EXPECT_EQ(written.ssm, 1);
  EXPECT_EQ(written.asv, 12);
  EXPECT_EQ(written.asa, 7);
  EXPECT_EQ(written.tsm, 30);

  // Pulled: lost, reported, and found again once it is back.
  ASSERT_TRUE(select(0, ptFrom, tcpTab, UM_PT_VALUE, 1, CSetupEngine::kStateIdle));
  const std::size_t unitLost = unitPage.Of(UM_LINK_LOST).size();
  const std::size_t hostLost = tabHost.Of(UM_LINK_LOST).size();
  const std::size_t clocks = unitPage.Of(UM_CLOCK_VALUE).size();
  const std::size_t answered = tabHost.Of(UM_UNIT_ANSWERED).size();
  // Stopping the server pulls the unit. The lost status has to come with a new LINK_LOST at both
  // the tab host and the unit page.
  server->Stop();
  ASSERT_TRUE(RunUntil([&] {
    return frame.Status() == kLost && tabHost.Of(UM_LINK_LOST).size() > hostLost;
  }));
  EXPECT_GT(unitPage.Of(UM_LINK_LOST).size(), unitLost);
  EXPECT_FALSE(frame.NextEnabled());
  ASSERT_TRUE(server->Start());
  // After the restart, the unit information is read again, and the name written earlier is still
  // there.
  ASSERT_TRUE(RunUntil([&] { return unitPage.Of(UM_CLOCK_VALUE).size() > clocks && Idle(); }));
  EXPECT_EQ(unitPage.Of(UM_UNIT_NAME).back().text, "E2E-Unit        ");
  ASSERT_TRUE(RunUntil([&] { return tabHost.Of(UM_UNIT_ANSWERED).size() > answered; }));

  // The network settings go last: the unit restarts with them, and the restart is not reported
  // as a lost unit.
  NetworkSettings net{};
  const std::uint8_t ip[4] = {10, 0, 0, 7}, mask[4] = {255, 255, 0, 0}, gw[4] = {10, 0, 0, 1};
  std::memcpy(net.ipAddress, ip, 4);
  std::memcpy(net.subnetMask, mask, 4);
  std::memcpy(net.gateway, gw, 4);
  net.tcpPort = 8000;
  std::size_t lostBefore = 0;
  ASSERT_TRUE(Ask([&] {
    lostBefore = unitPage.Of(UM_LINK_LOST).size();
    Request(UM_SAVE_NETWORK, PassBuffer(&net));
    return std::function<bool()>(
        [&] { return frame.Status() == "Rebooting... Please wait around 10 seconds!!! "; });
  }));
  // Anything the engine posted after the reboot status is delivered first, so that a LINK_LOST
  // caused by the restart would be counted in the check below.
  DeliverPosted();
  const SimNetwork stored = Unit([](CSimUnit& u) { return u.Network(); });
  EXPECT_EQ(stored.ip, (std::array<std::uint8_t, 4>{10, 0, 0, 7}));
  EXPECT_EQ(stored.mask, (std::array<std::uint8_t, 4>{255, 255, 0, 0}));
  EXPECT_EQ(stored.gateway, (std::array<std::uint8_t, 4>{10, 0, 0, 1}));
  EXPECT_EQ(stored.port, 8000);
  EXPECT_EQ(unitPage.Of(UM_LINK_LOST).size(), lostBefore);
}

TEST_F(SetupEndToEndTest, TcpUnitIsFoundReadWrittenLostAndFoundAgain) {
  StartServer(SimServerOptions::Transport::kTcp);
  // The table has only an absent path, so the serial scan can never find the unit.
  StartEngine({m_dir + "/absent"});
  CRecordingWindow unitPage, dialog, irTab;
  Register(unitPage, UM_REG_UNIT_PAGE);
  Register(irTab, UM_REG_IR_TAB);
  Request(UM_SET_LINK_TYPE, kLinkTcpIp);
  Register(dialog, UM_REG_TCP_DIALOG);
  ASSERT_TRUE(RunUntil([&] { return !dialog.Of(UM_TCP_LINK).empty(); }));
  auto* link = TakeBuffer<ITcpLink>(dialog.Of(UM_TCP_LINK)[0].wParam);
  ASSERT_EQ(link, &tcp);

  // Ask uses this to reconnect as the dialog would whenever the unit is lost during a request.
  reconnect = [&] { link->Connect("127.0.0.1", server->Port()); };
  ASSERT_EQ(link->Connect("127.0.0.1", server->Port()), 1);
  ASSERT_TRUE(RunUntil([&] { return !dialog.Of(UM_TCP_CONNECT_OUTCOME).empty(); }));
  EXPECT_EQ(dialog.Of(UM_TCP_CONNECT_OUTCOME)[0].wParam, 1u);
  ASSERT_TRUE(RunUntil([&] { return !unitPage.Of(UM_CLOCK_VALUE).empty() && Idle(); }));
  EXPECT_EQ(unitPage.Of(UM_DEVICE_NAME).at(0).text,
            Unit([](CSimUnit& u) { return u.DeviceName(); }));

  ASSERT_TRUE(Ask([&] {
    const std::size_t from = irTab.Of(UM_IRO_VALUE).size();
    Request(UM_TAB_SELECTED, 2);
    return Got(irTab, UM_IRO_VALUE, from, 8);
  }));
  std::int32_t levels[8] = {11, 22, 33, 44, 55, 66, 77, 88};
  ASSERT_TRUE(Ask([&] {
    const std::size_t from = irTab.Of(UM_IRO_SAVED).size();
    // wParam 4 is the zero-based index for channel 5, which gets levels[4], 55.
    Request(UM_SAVE_IRO, 4, static_cast<LParam>(PassBuffer(levels)));
    return Got(irTab, UM_IRO_SAVED, from, 1);
  }));
  EXPECT_EQ(irTab.Of(UM_IRO_SAVED).back().wParam, 4u);
  EXPECT_EQ(Unit([](CSimUnit& u) { return u.OutputLevel(SimOutput::kIr, 5); }), 55);

  const std::size_t lost = unitPage.Of(UM_LINK_LOST).size();
  const std::size_t clocks = unitPage.Of(UM_CLOCK_VALUE).size();
  server->Stop();
  // Stopping the server ends the connection: the unit is reported lost and the engine goes back to
  // scanning.
  ASSERT_TRUE(RunUntil(
      [&] { return frame.Status() == kLost && unitPage.Of(UM_LINK_LOST).size() > lost; }));
  EXPECT_EQ(engine->State(), CSetupEngine::kStateScan);

  // Over TCP/IP the engine waits for the next connection, which the dialog makes.
  ASSERT_TRUE(server->Start());
  // Over TCP/IP the engine only finds the unit again after this new connection, after which the
  // information is read once more.
  ASSERT_EQ(link->Connect("127.0.0.1", server->Port()), 1);
  ASSERT_TRUE(RunUntil([&] { return unitPage.Of(UM_CLOCK_VALUE).size() > clocks && Idle(); }));
}

}  // namespace
}  // namespace cv::test
