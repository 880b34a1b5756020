// How long the desktop program's UI thread goes without turning its event loop, phase by phase:
// a 5 ms heartbeat timer runs throughout and the largest gap between two beats is the longest
// the window could not repaint or answer input (or a screen reader). Real windows on Qt's
// offscreen platform, against the simulated unit on a pseudo-terminal and over loopback TCP.
// Goal: no gap above 50 ms once the main window is shown.
//   ui_gaps            prints one line per phase
#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "app/ZNManagerDlg.h"
#include "download/WizardDriver.h"
#include "download/WizardFixtures.h"
#include "download/WizardSteps.h"
#include "support/GuiHarness.h"
#include "ui/setup/MainTabCtrl.h"
#include "ui/setup/SetupSub2.h"
#include "ui/setup/SetupWizard.h"

namespace cv::test {
namespace {

class CHeartbeat {
 public:
  CHeartbeat() {
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      const qint64 now = m_clock.nsecsElapsed();
      m_largest = std::max(m_largest, now - m_last);
      m_last = now;
    });
    m_clock.start();
    m_timer.start();
  }
  void Reset() {
    m_last = m_clock.nsecsElapsed();
    m_largest = 0;
  }
  // The largest gap since Reset, in milliseconds, less the beat itself.
  double LargestMs() const {
    const qint64 sinceLast = m_clock.nsecsElapsed() - m_last;
    return std::max<double>(0.0, std::max(m_largest, sinceLast) / 1e6 - 5.0);
  }

 private:
  QTimer m_timer;
  QElapsedTimer m_clock;
  qint64 m_last = 0;
  qint64 m_largest = 0;
};

void Report(const char* phase, const CHeartbeat& beat, bool ok) {
  std::printf("%-36s %8.1f ms%s\n", phase, beat.LargestMs(), ok ? "" : "   (did not complete)");
  std::fflush(stdout);
}

CSimUnit Unit(SimMode mode) {
  CSimUnit unit(SimModel::kCV3200, mode);
  unit.SetUnitName("Bench");
  return unit;
}

int Run() {
  CGuiHarness h;
  QuietSettings(h);
  CHeartbeat beat;
  std::printf("%-36s %11s\n", "phase", "largest gap");

  beat.Reset();
  auto main = std::make_unique<gui::CZNManagerDlg>(h.Context());
  main->show();
  WaitFor([] { return false; }, 300);
  Report("start-up (main window shown)", beat, true);

  auto pty = h.StartPtyUnit(Unit(SimMode::kBootLoader));
  const QString device = "ZN-CV3200:Bench           ";
  {
    beat.Reset();
    CWizardDriver w(h);
    const bool found = WaitFor([&] { return DeviceText(w) == device && w.Enabled(gui::CNewWizDialog::kNextId); }, 40000);
    Report("page 1 connecting, pseudo-terminal", beat, found);

    const std::string file = WriteFirmware(h, "bench.znf", "ZN-CV3200", "2.03", "2020-01-31", TestImage(64 * 1024));
    beat.Reset();
    const bool sent = found && OnFilePageWith(w, file) && RunOnProgressPage(w);
    Report("a whole 64 KiB update", beat, sent);
    w.Press(gui::CNewWizDialog::kFinishId);
    WaitFor([&] { return w.frame.isNull(); });
  }
  {
    SettingsRecord record = h.Context().settings.Read();
    const std::uint8_t loopback[4] = {127, 0, 0, 1};
    std::copy(loopback, loopback + 4, record.ipAddress);
    h.Context().settings.Write(record);
    std::string skip;
    auto tcp = StartUnitOnPort23(Unit(SimMode::kApplication), {}, &skip);
    beat.Reset();
    CWizardDriver w(h);
    const bool found = tcp && ConnectOverTcpIp(w) && WaitFor([&] { return DeviceText(w) == device; }, 40000);
    Report(skip.empty() ? "page 1 connecting, TCP/IP" : "page 1 connecting, TCP/IP (no port 23)", beat, found);
    w.Press(gui::CNewWizDialog::kCancelId);
    WaitFor([&] { return w.frame.isNull(); });
  }
  {
    beat.Reset();
    std::unique_ptr<gui::CSetupMain> setup(gui::MakeSetupWizard(h.Context(), nullptr));
    setup->show();
    bool visited = WaitFor([&] { return setup->Button(gui::CNewWizDialog::kNextId)->isEnabled(); }, 40000);
    if (visited) {
      setup->Next();
      auto* page = qobject_cast<gui::CSetupSub2*>(setup->Pages().at(1));
      visited = WaitFor([&] { return page->TabCtrl() && page->TabCtrl()->Count() > 0; });
      for (int i = 0; visited && i < page->TabCtrl()->count(); ++i) {
        page->TabCtrl()->setCurrentIndex(i);
        WaitFor([] { return false; }, 1500);
      }
    }
    Report("a visit to every setup tab", beat, visited);
    beat.Reset();
    setup.reset();
    main->close();
    main.reset();
    WaitFor([] { return false; }, 300);
    Report("closing", beat, true);
  }
  return 0;
}

}  // namespace
}  // namespace cv::test

int main() {
  cv::test::GuiApp();
  return cv::test::Run();
}
