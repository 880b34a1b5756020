// The network tab end to end against the simulated unit: the values read and shown, "Apply" only
// after the port reply, the writes and the restart with their check marks, the unit found again
// and read anew, and ports the unit could not be reached on refused before anything is sent.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "SetupRun.h"
#include "gui/IpAddressCtrl.h"
#include "ui/setup/SetupRS232.h"
#include "ui/setup/SetupTcpIp.h"

namespace cv::test {
namespace {

using N = gui::CSetupTcpIp;

// A restarted unit on a serial link is found again at one step every two seconds.
constexpr int kRestartGuardMs = 120000;

SimNetwork TestNetwork() {
  SimNetwork net;
  net.mac = {0x00, 0x12, 0xA3, 0xFF, 0x00, 0x01};
  net.ip = {10, 0, 0, 5};
  net.mask = {255, 255, 0, 0};
  net.gateway = {10, 0, 0, 1};
  net.port = 23;  // read as "1700"
  return net;
}

QStringList MacShown(const N& tab) {
  QStringList out;
  for (int id : N::kMacIds) out << TextOf(tab.Controls().Widget(id));
  return out;
}

QString Address(const N& tab, int id) { return tab.Controls().Bind<gui::CIpAddressCtrl>(id)->Text(); }

bool CheckShown(const N& tab, int id) { return !tab.Controls().Widget(id)->isHidden(); }

class NetworkTab : public ::testing::TestWithParam<Transport> {};

TEST_P(NetworkTab, ShowsWritesAndReadsAgainAfterTheUnitRestarts) {
  CGuiHarness h;
  CUnitTrace trace;
  CSimUnit unit = MakeUnit(SimModel::kCV3200, trace);
  unit.SetNetwork(TestNetwork());
  CSetupRun run(h, GetParam(), std::move(unit));
  run.Connect();
  ASSERT_TRUE(run.WaitConnected());
  ASSERT_NE(run.ToTabs(), nullptr);
  N* tab = run.Tab<N>();
  ASSERT_NE(tab, nullptr);
  auto* apply = tab->Controls().Bind<QPushButton>(N::kApplyId);
  auto* port = tab->Controls().Bind<QLineEdit>(N::kPortId);
  ASSERT_TRUE(WaitFor([&] { return apply->isEnabled(); }));

  EXPECT_EQ(MacShown(*tab), (QStringList{"00", "12", "A3", "FF", "00", "01"}));
  for (int id : N::kMacIds) EXPECT_FALSE(tab->Controls().Widget(id)->isEnabled());
  EXPECT_EQ(Address(*tab, N::kIpId), "10.0.0.5");
  EXPECT_EQ(Address(*tab, N::kMaskId), "255.255.0.0");
  EXPECT_EQ(Address(*tab, N::kGatewayId), "10.0.0.1");
  EXPECT_EQ(port->text(), "23");
  for (int id : {N::kIpCheckId, N::kMaskCheckId, N::kGatewayCheckId, N::kPortCheckId, N::kMacCheckId}) {
    EXPECT_FALSE(CheckShown(*tab, id)) << id;
  }
  for (const char* name : {"Host IP Addess", "Subnet Mask", "Router IP Addess", "TCP Port", "Apply"}) {
    EXPECT_NE(FindByName(tab, name), nullptr) << name;
  }

  // New host address and port; the port box's leading digits count.
  auto* ip = tab->Controls().Bind<gui::CIpAddressCtrl>(N::kIpId);
  TypeInto(ip->Field(3), "9");
  TypeInto(port, "8000x");
  const std::size_t mark = trace.Commands().size();
  Click(apply);
  EXPECT_FALSE(apply->isEnabled());
  ASSERT_TRUE(WaitFor([&] {
    return CheckShown(*tab, N::kIpCheckId) && CheckShown(*tab, N::kMaskCheckId) &&
           CheckShown(*tab, N::kGatewayCheckId) && CheckShown(*tab, N::kPortCheckId) &&
           run.Server().RestartCount() >= 1;
  }));
  EXPECT_FALSE(CheckShown(*tab, N::kMacCheckId)) << "the MAC address is never written";
  const std::vector<std::string> sent = trace.CommandsFrom(mark);
  const std::vector<std::string> expected = {"(SaveIP<0A000009>)", "(SaveSM<FFFF0000>)", "(SaveDG<0A000001>)",
                                             "(SavePT<401F>)", "(AppNET)"};
  ASSERT_GE(sent.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 5), expected);
  EXPECT_EQ(MacShown(*tab), (QStringList{"00", "12", "A3", "FF", "00", "01"}));
  const std::uint8_t mac[6] = {0x00, 0x12, 0xA3, 0xFF, 0x00, 0x01};
  EXPECT_TRUE(std::equal(mac, mac + 6, tab->Settings().macAddress)) << "the record holds the bytes shown";
  EXPECT_TRUE(run.Frame().StatusText().startsWith("Rebooting"));
  const SimNetwork active = run.Unit([](CSimUnit& u) { return u.ActiveNetwork(); });
  EXPECT_EQ(active.ip, (std::array<std::uint8_t, 4>{10, 0, 0, 9}));
  EXPECT_EQ(active.port, 8000);

  // Found again (over TCP/IP the user connects anew) and the shown tab is read anew.
  ASSERT_TRUE(WaitFor([&] { return !run.Server().Restarting(); }));
  run.Connect();
  ASSERT_TRUE(WaitFor([&] { return trace.Count("(ReadMC)") >= 2 && apply->isEnabled(); }, kRestartGuardMs));
  EXPECT_EQ(port->text(), "8000");
  EXPECT_EQ(Address(*tab, N::kIpId), "10.0.0.9");
  EXPECT_EQ(Address(*tab, N::kGatewayId), "10.0.0.1");
}

INSTANTIATE_TEST_SUITE_P(Links, NetworkTab, ::testing::Values(Transport::kPty, Transport::kTcp),
                         [](const auto& p) { return p.param == Transport::kPty ? "Pty" : "Tcp"; });

TEST(NetworkTabApply, WaitsForThePortReplyEachTimeTheTabIsShown) {
  CGuiHarness h;
  CUnitTrace trace;
  CSimUnit unit = MakeUnit(SimModel::kCV3200, trace);
  unit.SetNetwork(TestNetwork());
  SimFaults faults;
  faults.neverAnswer = {"ReadPT"};
  unit.SetFaults(faults);
  CSetupRun run(h, Transport::kPty, std::move(unit));
  ASSERT_TRUE(run.WaitConnected());
  ASSERT_NE(run.ToTabs(), nullptr);
  N* tab = run.Tab<N>();
  auto* apply = tab->Controls().Bind<QPushButton>(N::kApplyId);
  // Every value but the port has come: the engine waits for the port, and so does "Apply".
  ASSERT_TRUE(WaitFor([&] { return Address(*tab, N::kGatewayId) == "10.0.0.1"; }));
  EXPECT_FALSE(apply->isEnabled());
  EXPECT_EQ(tab->Controls().Bind<QLineEdit>(N::kPortId)->text(), "0");

  // The unit answers again; after the engine has found it anew the port comes and "Apply" with it.
  run.Unit([](CSimUnit& u) { u.SetFaults({}); });
  ASSERT_TRUE(WaitFor([&] { return apply->isEnabled(); }));
  EXPECT_EQ(tab->Controls().Bind<QLineEdit>(N::kPortId)->text(), "23");

  // Shown again after another tab: disabled until the port has been read again.
  run.Unit([&](CSimUnit& u) { u.SetFaults(faults); });
  run.ClickTab(1);
  ASSERT_TRUE(WaitFor([&] { return trace.Count("(ReadIC)") >= 1; }));
  const std::size_t reads = trace.Count("(ReadDG)");
  run.ClickTab(0);
  ASSERT_TRUE(WaitFor([&] { return trace.Count("(ReadDG)") > reads; }));
  EXPECT_FALSE(apply->isEnabled());
}

TEST(NetworkTabApply, RefusesAPortTheUnitCouldNotBeReachedOn) {
  CGuiHarness h;
  CUnitTrace trace;
  CSimUnit unit = MakeUnit(SimModel::kCV3200, trace);
  unit.SetNetwork(TestNetwork());
  CSetupRun run(h, Transport::kPty, std::move(unit));
  ASSERT_TRUE(run.WaitConnected());
  ASSERT_NE(run.ToTabs(), nullptr);
  N* tab = run.Tab<N>();
  auto* apply = tab->Controls().Bind<QPushButton>(N::kApplyId);
  auto* port = tab->Controls().Bind<QLineEdit>(N::kPortId);
  ASSERT_TRUE(WaitFor([&] { return apply->isEnabled(); }));

  TypeInto(port, "123456");
  EXPECT_EQ(port->text(), "12345") << "the box stops at five digits";
  std::size_t boxes = 0;
  for (const char* typed : {"", "0", "x80", "65536", "99999"}) {
    TypeInto(port, typed);
    Click(apply);
    ASSERT_TRUE(WaitFor([&] { return h.MessageBoxes().size() > boxes; })) << typed;
    boxes = h.MessageBoxes().size();
    EXPECT_NE(h.MessageBoxes().back().find("1 to 65535"), std::string::npos);
    EXPECT_TRUE(apply->isEnabled()) << typed;
  }
  // A read asked for afterwards runs; no write went before it.
  run.ClickTab(1);
  ASSERT_TRUE(WaitFor([&] { return trace.Count("(ReadIC)") >= 1; }));
  for (const std::string& command : trace.Commands()) EXPECT_FALSE(command.starts_with("(Save")) << command;
  EXPECT_EQ(run.Server().RestartCount(), 0);
}

}  // namespace
}  // namespace cv::test
