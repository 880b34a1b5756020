// The Device Setup wizard's unit page and its network and RS232/IR tabs, each against a simulated
// unit on a pseudo-terminal, shown once the values have been read.
#include <QObject>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <memory>

#include "shots/Shots.h"
#include "ui/setup/MainTabCtrl.h"
#include "ui/setup/SetupRS232.h"
#include "ui/setup/SetupSub1.h"
#include "ui/setup/SetupSub2.h"
#include "ui/setup/SetupTcpIp.h"
#include "ui/setup/SetupWizard.h"

namespace cv::shots {
namespace {

// Keeps the simulated unit running as long as the window it serves.
class CUnitHolder final : public QObject {
 public:
  CUnitHolder(std::unique_ptr<CSimServer> server, QObject* window) : QObject(window), m_server(std::move(server)) {}

 private:
  std::unique_ptr<CSimServer> m_server;
};

CSimUnit ShotUnit(SimModel model) {
  CSimUnit unit(model);
  unit.SetUnitName("Lobby Rack 2");
  unit.SetBootVersion("1.02");
  unit.SetAppVersion("3.40");
  unit.SetFpgaVersion("0.97");
  unit.SetReleaseDate("2024-11-05");
  unit.SetClock({3, 2025, 3, 12, 9, 41, 7});
  SimNetwork net;
  net.mac = {0x00, 0x12, 0xA3, 0xFF, 0x00, 0x01};
  net.ip = {192, 168, 0, 239};
  net.mask = {255, 255, 255, 0};
  net.gateway = {192, 168, 0, 1};
  net.port = 23;
  unit.SetNetwork(net);
  unit.SetRs232ControlMode(model == SimModel::kCV3100 ? 7 : 2);
  unit.SetRs232Properties({2, 1, 0, 0, 0});
  return unit;
}

template <class T>
T* Find(QWidget* window) {
  for (QWidget* w : window->findChildren<QWidget*>())
    if (auto* t = dynamic_cast<T*>(w)) return t;
  return nullptr;
}

// The wizard, connected to a unit of the model; null when the unit was not found.
gui::CSetupMain* Connected(test::CGuiHarness& h, SimModel model) {
  auto server = h.StartPtyUnit(ShotUnit(model));
  if (!server) return nullptr;
  auto* frame = gui::MakeSetupWizard(h.Context(), nullptr);
  new CUnitHolder(std::move(server), frame);
  frame->show();
  auto* page = static_cast<gui::CSetupSub1*>(frame->Pages().at(0));
  const bool found = test::WaitFor([&] {
    return frame->Button(gui::CNewWizDialog::kNextId)->isEnabled() &&
           !test::TextOf(page->Controls().Widget(gui::CSetupSub1::kClockId)).isEmpty();
  });
  if (!found) {
    delete frame;
    return nullptr;
  }
  return frame;
}

// The wizard on its settings page with tab `index` shown and read; with `apply`, also after
// "Apply" once every check mark has come.
QWidget* OnTab(test::CGuiHarness& h, SimModel model, int index, bool apply = false) {
  gui::CSetupMain* frame = Connected(h, model);
  if (!frame) return nullptr;
  QTest::mouseClick(frame->Button(gui::CNewWizDialog::kNextId), Qt::LeftButton);
  auto* host = static_cast<gui::CSetupSub2*>(frame->Pages().at(1));
  test::WaitFor([&] { return host->TabCtrl() && host->TabCtrl()->Count() > 0; });
  gui::CMainTabCtrl* tabs = host->TabCtrl();
  if (!tabs) return frame;
  auto* network = Find<gui::CSetupTcpIp>(frame);
  test::WaitFor([&] { return network->Controls().Bind<QPushButton>(gui::CSetupTcpIp::kApplyId)->isEnabled(); });
  if (index == 0 && apply) {
    QTest::mouseClick(network->Controls().Bind<QPushButton>(gui::CSetupTcpIp::kApplyId), Qt::LeftButton);
    test::WaitFor([&] { return !network->Controls().Widget(gui::CSetupTcpIp::kPortCheckId)->isHidden(); });
  }
  if (index != 0) {
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(index).center());
    auto* rs232 = Find<gui::CSetupRS232>(frame);
    test::WaitFor([&] {
      // The IR control mode is the last value read (a CV3100 has none to show).
      return rs232->Controls().Bind<QPushButton>(gui::CSetupRS232::kApplyId)->isEnabled() &&
             (model == SimModel::kCV3100 || rs232->Controls().Bind<QPushButton>(gui::CSetupRS232::kSetIrModeId)->isEnabled());
    });
    if (apply) {
      QTest::mouseClick(rs232->Controls().Bind<QPushButton>(gui::CSetupRS232::kApplyId), Qt::LeftButton);
      test::WaitFor([&] { return !rs232->Controls().Widget(gui::CSetupRS232::kCheckIds[4])->isHidden(); });
    }
  }
  return frame;
}

using H = test::CGuiHarness;
const Register kUnitPage("setup-unit-page", [](H& h) -> QWidget* { return Connected(h, SimModel::kCV3200); });
// No unit anywhere: the unit page after the scan's first ten seconds, with the doctor's reason.
const Register kUnitPageNoUnit("setup-no-unit", [](H& h) -> QWidget* {
  auto* frame = gui::MakeSetupWizard(h.Context(), nullptr);
  frame->show();
  const QWidget* details = frame->Pages()[0]->Controls().Widget(gui::CSetupSub1::kDetailsId);
  test::WaitFor([&] { return details->isVisible(); }, 60000);
  return frame;
});
const Register kNetwork3200("setup-network-cv3200", [](H& h) { return OnTab(h, SimModel::kCV3200, 0); });
const Register kNetwork3100("setup-network-cv3100", [](H& h) { return OnTab(h, SimModel::kCV3100, 0); });
const Register kNetworkApplied("setup-network-applied", [](H& h) { return OnTab(h, SimModel::kCV3200, 0, true); });
const Register kRs2323200("setup-rs232-cv3200", [](H& h) { return OnTab(h, SimModel::kCV3200, 1); });
const Register kRs2323100("setup-rs232-cv3100", [](H& h) { return OnTab(h, SimModel::kCV3100, 1); });
const Register kRs232Applied("setup-rs232-applied", [](H& h) { return OnTab(h, SimModel::kCV3200, 1, true); });

}  // namespace
}  // namespace cv::shots
