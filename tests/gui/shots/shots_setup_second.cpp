// The Device Setup wizard's output voltage tabs, port and sensor tab and status tab, each against
// a simulated unit on a pseudo-terminal, shown once the values have been read.
#include <QLabel>
#include <QObject>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <functional>
#include <memory>

#include "shots/Shots.h"
#include "protocol/settings/SettingsDocument.h"
#include "ui/setup/MainTabCtrl.h"
#include "ui/setup/SettingsChangesDlg.h"
#include "ui/setup/SetupActiveSensor.h"
#include "ui/setup/SetupOutputTabs.h"
#include "ui/setup/SetupStatus.h"
#include "ui/setup/SetupSub2.h"
#include "ui/setup/SetupWizard.h"

namespace cv::shots {
namespace {

// Keeps the simulated unit running as long as the window it serves.
class CShotUnit final : public QObject {
 public:
  CShotUnit(std::unique_ptr<CSimServer> server, QObject* window) : QObject(window), m_server(std::move(server)) {}

 private:
  std::unique_ptr<CSimServer> m_server;
};

CSimUnit ShotUnit(SimModel model) {
  CSimUnit unit(model);
  const int ir[8] = {120, 120, 75, 90, 120, 50, 120, 100};
  const int rs[8] = {50, 50, 50, 62, 50, 120, 50, 55};
  const int trigger[8] = {33, 50, 120, 120, 33, 80, 120, 33};
  for (int n = 1; n <= 8; ++n) {
    unit.SetOutputLevel(SimOutput::kIr, n, ir[n - 1]);
    unit.SetOutputLevel(SimOutput::kRs232, n, rs[n - 1]);
    unit.SetOutputLevel(SimOutput::kTrigger, n, trigger[n - 1]);
  }
  unit.SetSensor(1, {1, 12, 5, 25});
  unit.SetSensor(2, {2, 4, 7, 25});
  unit.SetSensor(3, {3, 5, 3, 20});
  unit.SetSensor(6, {1, 6, 3, 25});
  unit.SetSignalLevel(1, 20);
  unit.SetSignalLevel(3, 30);
  const char* ports[8] = {"IR Output", "RS232 TX", "Video Sensor", "Audio Sensor",
                          "Trigger Output", "Port Mode", "IR Input", "Trigger Input"};
  for (int n = 1; n <= 8; ++n) unit.SetPortStatus(n, ports[n - 1]);
  unit.SetRelayState(1, "1");
  unit.SetIrSensorState("1");
  return unit;
}

template <class T>
T* FindTab(gui::CMainTabCtrl* tabs) {
  for (int i = 0; i < tabs->Count(); ++i)
    if (auto* page = dynamic_cast<T*>(tabs->Page(i))) return page;
  return nullptr;
}

// The wizard on its settings page with the tab of class T chosen and `ready` holding.
template <class T>
QWidget* OnTab(test::CGuiHarness& h, SimModel model, const std::function<bool(T&)>& ready) {
  auto server = h.StartPtyUnit(ShotUnit(model));
  if (!server) return nullptr;
  auto* frame = gui::MakeSetupWizard(h.Context(), nullptr);
  new CShotUnit(std::move(server), frame);
  // The first tab is read once the unit answers after "Next >"; its last read is the port.
  auto firstTabRead = std::make_shared<bool>(false);
  frame->Engine().SetTraceHook([firstTabRead](TraceDirection direction, std::string_view text) {
    if (direction == TraceDirection::kSent && text == "(ReadPT)") *firstTabRead = true;
  });
  frame->show();
  QPushButton* next = frame->Button(gui::CNewWizDialog::kNextId);
  if (!test::WaitFor([&] { return next->isEnabled(); })) return frame;
  QTest::mouseClick(next, Qt::LeftButton);
  auto* host = static_cast<gui::CSetupSub2*>(frame->Pages().at(1));
  test::WaitFor([&] { return host->TabCtrl() && host->TabCtrl()->Count() > 0; });
  gui::CMainTabCtrl* tabs = host->TabCtrl();
  T* tab = tabs ? FindTab<T>(tabs) : nullptr;
  if (!tab) return frame;
  // Once the first tab has been read, so no late read of it takes the engine back.
  test::WaitFor([&] { return *firstTabRead && frame->Engine().State() == CSetupEngine::kStateIdle; });
  QTabBar* bar = tabs->tabBar();
  const int index = tabs->indexOf(tab);
  if (bar->rect().contains(bar->tabRect(index))) {
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
  } else {
    tabs->setCurrentIndex(index);
  }
  test::WaitFor([&] { return ready(*tab); });
  return frame;
}

QWidget* Named(const QWidget& parent, const char* name) {
  return test::FindByName(&parent, QString::fromUtf8(name), false);
}

// Read (I/O 8 shows the unit's level), then I/O 3 written, so its check mark shows.
template <class T>
QWidget* OutputShot(test::CGuiHarness& h, const char* lastLevel) {
  bool clicked = false;
  return OnTab<T>(h, SimModel::kCV3200, [&](T& tab) {
    if (test::TextOf(Named(tab, "I/O 8 voltage")) != lastLevel || !Named(tab, "ALL Set")->isEnabled()) return false;
    if (!clicked) {
      clicked = true;
      QTest::mouseClick(Named(tab, "I/O 3 Set"), Qt::LeftButton);
    }
    return !Named(tab, "I/O 3 written")->isHidden();
  });
}

const Register kIr("setup-io-ir", [](test::CGuiHarness& h) { return OutputShot<gui::CSetupIrTx>(h, "+10.0"); });
const Register kRs("setup-io-rs232", [](test::CGuiHarness& h) { return OutputShot<gui::CSetupRsTx>(h, "+5.5"); });
const Register kTrigger("setup-io-trigger",
                        [](test::CGuiHarness& h) { return OutputShot<gui::CSetupTriggerTx>(h, "+3.3"); });

// Read, with the lamps of I/O 1 and 3 lit by their signals and I/O 2 written.
const Register kSensor("setup-io-sensor", [](test::CGuiHarness& h) {
  bool clicked = false;
  return OnTab<gui::CSetupActiveSensor>(h, SimModel::kCV3200, [&](gui::CSetupActiveSensor& tab) {
    // The lists have no entry until the unit's modes are in.
    if (test::TextOf(Named(tab, "I/O 8 mode")).isEmpty() || !Named(tab, "ALL Set")->isEnabled()) return false;
    if (!clicked) {
      clicked = true;
      QTest::mouseClick(Named(tab, "I/O 2 Set"), Qt::LeftButton);
    }
    return !Named(tab, "I/O 1 signal")->isHidden() && !Named(tab, "I/O 3 signal")->isHidden() &&
           !Named(tab, "I/O 2 written")->isHidden();
  });
});

QWidget* StatusShot(test::CGuiHarness& h, SimModel model) {
  // A whole cycle read: the IR sensor (read last, hidden on a CV3100) has its reply.
  return OnTab<gui::CSetupStatus>(h, model, [](gui::CSetupStatus& tab) {
    const QWidget* relay = tab.Controls().Widget(gui::CSetupStatus::kRelay1Id);
    const QWidget* irSensor = tab.Controls().Widget(gui::CSetupStatus::kIrSensorId);
    return test::TextOf(relay) == "ON" && irSensor->isEnabled();
  });
}

const Register kStatus3200("setup-status-cv3200",
                           [](test::CGuiHarness& h) { return StatusShot(h, SimModel::kCV3200); });
const Register kStatus3100("setup-status-cv3100",
                           [](test::CGuiHarness& h) { return StatusShot(h, SimModel::kCV3100); });

// "Load settings...": a file that differs from the unit in a few settings, the name and the
// network among them.
const Register kLoadSettings("setup-load-settings", [](test::CGuiHarness&) {
  UnitSettings unit;
  unit.model = "ZN-CV3200";
  unit.unitName = "Room 12";
  unit.ip = {192, 168, 1, 20};
  unit.tcpPort = 5000;
  for (auto& family : unit.outputs) family.fill(50);
  UnitSettings file = unit;
  file.unitName = "Room 14";
  file.ip = {192, 168, 1, 22};
  file.rs232Mode = 2;
  file.line = {4, 0, 2, 1, 1};
  file.outputs[kOutputIr][2] = 95;
  file.outputs[kOutputTrigger][7] = 120;
  file.sensors[4] = {2, 7, 16, 29};
  auto* dialog = new gui::CSettingsChangesDlg(DiffSettings(unit, file), nullptr);
  dialog->show();
  test::WaitFor([] { return false; }, 200);
  return dialog;
});

}  // namespace
}  // namespace cv::shots
