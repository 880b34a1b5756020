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

constexpr int kGuardMs = 20000;
constexpr const char* kLost = "Disconnected!!! Check the Cable Connection";


// Runs the real event loop until pred holds or the guard runs out.
bool RunUntil(const std::function<bool()>& pred, int guardMs = kGuardMs) {
  if (pred()) return true;
  QElapsedTimer elapsed;
  elapsed.start();
  QEventLoop events;
  QTimer check;
  check.setInterval(2);
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (pred() || elapsed.elapsed() > guardMs) events.quit();
  });
  check.start();
  events.exec();
  return pred();
}

class SetupEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::QtApp();
    char dir[] = "/tmp/cv-setup-e2e-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    m_dir = dir;
  }
  void TearDown() override {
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
    engine = std::make_unique<CSetupEngine>(loop, frame, serial, tcp, std::move(ports));
    engine->Start();
  }

  WindowId Register(CRecordingWindow& page, unsigned registration) {
    const WindowId id = loop.AddWindow(page, engine->Window());
    loop.Post(id, registration, id, 0);
    return id;
  }

  void Request(unsigned id, WParam wParam = 0, LParam lParam = 0) {
    loop.Post(engine->Window(), id, wParam, lParam);
  }

  bool Idle() const { return engine->State() == CSetupEngine::kStateIdle; }

  // Waits for `count` notifications `id` at `page` in all, then for the engine to be back in the
  // state that ends the sequence.
  bool WaitFor(const CRecordingWindow& page, unsigned id, std::size_t count,
               int endState = CSetupEngine::kStateIdle) {
    return RunUntil([&] { return page.Of(id).size() >= count && engine->State() == endState; });
  }

  template <typename Fn>
  auto Unit(Fn&& fn) {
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
  std::vector<std::uint8_t> out(count);
  HexToBytes(hex, out.data(), count);
  return out;
}

TEST_F(SetupEndToEndTest, SerialUnitIsFoundReadWrittenLostAndFoundAgain) {
  StartServer(SimServerOptions::Transport::kPty);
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
  ASSERT_TRUE(RunUntil([&] { return !tabHost.Of(UM_UNIT_ANSWERED).empty(); }));

  // Every tab's values.
  Request(UM_TAB_SELECTED, 0);
  ASSERT_TRUE(WaitFor(tcpTab, UM_PT_VALUE, 1));
  Request(UM_TAB_SELECTED, 1);
  ASSERT_TRUE(WaitFor(rs232Tab, UM_IC_VALUE, 1));
  Request(UM_TAB_SELECTED, 2);
  ASSERT_TRUE(WaitFor(irTab, UM_IRO_VALUE, 8));
  Request(UM_TAB_SELECTED, 3);
  ASSERT_TRUE(WaitFor(rstxTab, UM_RSO_VALUE, 8));
  Request(UM_TAB_SELECTED, 4);
  ASSERT_TRUE(WaitFor(triggerTab, UM_TRO_VALUE, 8));
  Request(UM_TAB_SELECTED, 5);
  ASSERT_TRUE(WaitFor(sensorTab, UM_SENSOR_STATUS, 2, CSetupEngine::kStateSensorPoll));
  Request(UM_TAB_SELECTED, 6);
  ASSERT_TRUE(RunUntil([&] { return statusTab.Of(UM_IS_VALUE).size() >= 2; }));
  Unit([&](CSimUnit& u) {
    const SimNetwork net = u.Network();
    EXPECT_EQ(Bytes(tcpTab.Of(UM_MC_VALUE).at(0).text, 6),
              std::vector<std::uint8_t>(net.mac.begin(), net.mac.end()));
    EXPECT_EQ(Bytes(tcpTab.Of(UM_IP_VALUE).at(0).text, 4),
              std::vector<std::uint8_t>(net.ip.begin(), net.ip.end()));
    EXPECT_EQ(Bytes(tcpTab.Of(UM_SM_VALUE).at(0).text, 4),
              std::vector<std::uint8_t>(net.mask.begin(), net.mask.end()));
    EXPECT_EQ(Bytes(tcpTab.Of(UM_DG_VALUE).at(0).text, 4),
              std::vector<std::uint8_t>(net.gateway.begin(), net.gateway.end()));
    EXPECT_EQ(PortFromHex(tcpTab.Of(UM_PT_VALUE).at(0).text), net.port);
    EXPECT_EQ(static_cast<int>(rs232Tab.Of(UM_RC_VALUE).at(0).wParam), u.Rs232ControlMode());
    const unsigned rIds[5] = {UM_R1_VALUE, UM_R2_VALUE, UM_R3_VALUE, UM_R4_VALUE, UM_R5_VALUE};
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(static_cast<int>(rs232Tab.Of(rIds[i]).at(0).wParam),
                u.Rs232Properties()[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(static_cast<int>(rs232Tab.Of(UM_IC_VALUE).at(0).wParam), u.IrControlMode());
    for (int n = 1; n <= 8; ++n) {
      const auto at = static_cast<std::size_t>(n - 1);
      EXPECT_EQ(irTab.Of(UM_IRO_VALUE)[at].wParam, at);
      EXPECT_EQ(irTab.Of(UM_IRO_VALUE)[at].lParam, u.OutputLevel(SimOutput::kIr, n));
      EXPECT_EQ(rstxTab.Of(UM_RSO_VALUE)[at].lParam, u.OutputLevel(SimOutput::kRs232, n));
      EXPECT_EQ(triggerTab.Of(UM_TRO_VALUE)[at].lParam, u.OutputLevel(SimOutput::kTrigger, n));
      const SimSensor s = u.Sensor(n);
      EXPECT_EQ(sensorTab.Of(UM_ASV_VALUE).at(at).lParam, s.asv);
      EXPECT_EQ(sensorTab.Of(UM_ASA_VALUE).at(at).lParam, s.asa);
      EXPECT_EQ(sensorTab.Of(UM_TSM_VALUE).at(at).lParam, s.tsm);
      EXPECT_EQ(sensorTab.Of(UM_SSM_VALUE).at(at).lParam, s.ssm);
      EXPECT_EQ(statusTab.Of(UM_IOS_VALUE).at(at).text, u.PortStatus(n));
    }
    EXPECT_EQ(sensorTab.Of(UM_SENSOR_STATUS).at(0).text, u.SensorStatusText());
    EXPECT_EQ(statusTab.Of(UM_L1_VALUE).at(0).text, u.RelayState(1));
    EXPECT_EQ(statusTab.Of(UM_L2_VALUE).at(0).text, u.RelayState(2));
    EXPECT_EQ(statusTab.Of(UM_IS_VALUE).at(0).text, u.IrSensorState());
  });

  // One write per family, each confirmed in the unit.
  char name[17] = "E2E-Unit";
  Request(UM_SAVE_UNIT_NAME, PassBuffer(name));
  ASSERT_TRUE(WaitFor(unitPage, UM_UNIT_NAME, 2));
  EXPECT_EQ(Unit([](CSimUnit& u) { return u.UnitName(); }), "E2E-Unit        ");

  char clock[50] = "SETDATE[7.03-09-25]\r\nSETTIME[14:05:00]\r\n";
  Request(UM_SET_CLOCK, PassBuffer(clock));
  ASSERT_TRUE(WaitFor(unitPage, UM_CLOCK_VALUE, 2));
  const SimClock set = Unit([](CSimUnit& u) { return u.Clock(); });
  EXPECT_EQ(set.dayOfWeek, 7);
  EXPECT_EQ(set.year, 2025);
  EXPECT_EQ(set.month, 3);
  EXPECT_EQ(set.day, 9);
  EXPECT_EQ(set.hour, 14);
  EXPECT_EQ(set.minute, 5);

  std::uint8_t props[5] = {3, 1, 2, 0, 1};
  const int applied = Unit([](CSimUnit& u) { return u.Rs232PropertiesApplied(); });
  Request(UM_SAVE_RS232_PROPS, PassBuffer(props));
  ASSERT_TRUE(WaitFor(rs232Tab, UM_R5_SAVED, 1));
  EXPECT_EQ(Unit([](CSimUnit& u) { return u.Rs232Properties(); }),
            (std::array<int, 5>{3, 1, 2, 0, 1}));
  EXPECT_EQ(Unit([](CSimUnit& u) { return u.Rs232PropertiesApplied(); }), applied + 1);

  std::int32_t levels[8] = {33, 40, 50, 60, 75, 90, 100, 120};
  Request(UM_SAVE_TRO_ALL, 0, static_cast<LParam>(PassBuffer(levels)));
  ASSERT_TRUE(WaitFor(triggerTab, UM_TRO_SAVED, 8));
  for (int n = 1; n <= 8; ++n) {
    EXPECT_EQ(Unit([n](CSimUnit& u) { return u.OutputLevel(SimOutput::kTrigger, n); }),
              levels[n - 1]);
  }

  SensorChannelSettings record{1, 12, 7, 30};
  Request(UM_SAVE_SENSOR, 2, static_cast<LParam>(PassBuffer(&record)));
  ASSERT_TRUE(WaitFor(sensorTab, UM_SSM_SAVED, 1, CSetupEngine::kStateSensorPoll));
  const SimSensor written = Unit([](CSimUnit& u) { return u.Sensor(3); });
  EXPECT_EQ(written.ssm, 1);
  EXPECT_EQ(written.asv, 12);
  EXPECT_EQ(written.asa, 7);
  EXPECT_EQ(written.tsm, 30);

  // Pulled: lost, reported, and found again once it is back.
  Request(UM_TAB_SELECTED, 0);
  ASSERT_TRUE(WaitFor(tcpTab, UM_PT_VALUE, 2));
  server->Stop();
  ASSERT_TRUE(
      RunUntil([&] { return frame.Status() == kLost && !tabHost.Of(UM_LINK_LOST).empty(); }));
  EXPECT_EQ(unitPage.Of(UM_LINK_LOST).size(), 1u);
  EXPECT_EQ(tabHost.Of(UM_LINK_LOST).size(), 1u);
  EXPECT_FALSE(frame.NextEnabled());
  ASSERT_TRUE(server->Start());
  ASSERT_TRUE(RunUntil([&] { return unitPage.Of(UM_CLOCK_VALUE).size() == 3 && Idle(); }));
  EXPECT_EQ(unitPage.Of(UM_UNIT_NAME).back().text, "E2E-Unit        ");
  ASSERT_TRUE(RunUntil([&] { return tabHost.Of(UM_UNIT_ANSWERED).size() == 2; }));

  // The network settings go last: the unit restarts with them.
  NetworkSettings net{};
  const std::uint8_t ip[4] = {10, 0, 0, 7}, mask[4] = {255, 255, 0, 0}, gw[4] = {10, 0, 0, 1};
  std::memcpy(net.ipAddress, ip, 4);
  std::memcpy(net.subnetMask, mask, 4);
  std::memcpy(net.gateway, gw, 4);
  net.tcpPort = 8000;
  Request(UM_SAVE_NETWORK, PassBuffer(&net));
  ASSERT_TRUE(RunUntil(
      [&] { return frame.Status() == "Rebooting... Please wait around 10 seconds!!! "; }));
  const SimNetwork stored = Unit([](CSimUnit& u) { return u.Network(); });
  EXPECT_EQ(stored.ip, (std::array<std::uint8_t, 4>{10, 0, 0, 7}));
  EXPECT_EQ(stored.mask, (std::array<std::uint8_t, 4>{255, 255, 0, 0}));
  EXPECT_EQ(stored.gateway, (std::array<std::uint8_t, 4>{10, 0, 0, 1}));
  EXPECT_EQ(stored.port, 8000);
  EXPECT_EQ(unitPage.Of(UM_LINK_LOST).size(), 1u);
}

TEST_F(SetupEndToEndTest, TcpUnitIsFoundReadWrittenLostAndFoundAgain) {
  StartServer(SimServerOptions::Transport::kTcp);
  StartEngine({m_dir + "/absent"});
  CRecordingWindow unitPage, dialog, irTab;
  Register(unitPage, UM_REG_UNIT_PAGE);
  Register(irTab, UM_REG_IR_TAB);
  Request(UM_SET_LINK_TYPE, kLinkTcpIp);
  Register(dialog, UM_REG_TCP_DIALOG);
  ASSERT_TRUE(RunUntil([&] { return !dialog.Of(UM_TCP_LINK).empty(); }));
  auto* link = TakeBuffer<ITcpLink>(dialog.Of(UM_TCP_LINK)[0].wParam);
  ASSERT_EQ(link, &tcp);

  ASSERT_EQ(link->Connect("127.0.0.1", server->Port()), 1);
  ASSERT_TRUE(RunUntil([&] { return !dialog.Of(UM_TCP_CONNECT_OUTCOME).empty(); }));
  EXPECT_EQ(dialog.Of(UM_TCP_CONNECT_OUTCOME)[0].wParam, 1u);
  ASSERT_TRUE(RunUntil([&] { return !unitPage.Of(UM_CLOCK_VALUE).empty() && Idle(); }));
  EXPECT_EQ(unitPage.Of(UM_DEVICE_NAME).at(0).text,
            Unit([](CSimUnit& u) { return u.DeviceName(); }));

  Request(UM_TAB_SELECTED, 2);
  ASSERT_TRUE(WaitFor(irTab, UM_IRO_VALUE, 8));
  std::int32_t levels[8] = {11, 22, 33, 44, 55, 66, 77, 88};
  Request(UM_SAVE_IRO, 4, static_cast<LParam>(PassBuffer(levels)));
  ASSERT_TRUE(WaitFor(irTab, UM_IRO_SAVED, 1));
  EXPECT_EQ(irTab.Of(UM_IRO_SAVED)[0].wParam, 4u);
  EXPECT_EQ(Unit([](CSimUnit& u) { return u.OutputLevel(SimOutput::kIr, 5); }), 55);

  server->Stop();
  ASSERT_TRUE(
      RunUntil([&] { return frame.Status() == kLost && !unitPage.Of(UM_LINK_LOST).empty(); }));
  EXPECT_EQ(unitPage.Of(UM_LINK_LOST).size(), 1u);
  EXPECT_EQ(engine->State(), CSetupEngine::kStateScan);

  // Over TCP/IP the engine waits for the next connection, which the dialog makes.
  ASSERT_TRUE(server->Start());
  ASSERT_EQ(link->Connect("127.0.0.1", server->Port()), 1);
  ASSERT_TRUE(RunUntil([&] { return unitPage.Of(UM_CLOCK_VALUE).size() == 2 && Idle(); }));
}

}  // namespace
}  // namespace cv::test
