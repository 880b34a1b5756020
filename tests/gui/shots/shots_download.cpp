// The Firmware Download wizard's pages and the TCP/IP connection dialog, against the simulated
// unit.
#include <QLabel>
#include <QMessageBox>

#include "download/StalledListener.h"
#include "download/WizardDriver.h"
#include "files/FirmwareFile.h"
#include "ui/connection/TcpIpConnectionDlg.h"
#include "shots/Shots.h"
#include "ui/download/DownloadMain.h"
#include "ui/download/DownloadSub2.h"

namespace cv::shots {
namespace {

// Keeps the unit a shot started running until the shot's window is gone.
void KeepUntilGone(QWidget* window, CSimServer* unit) {
  QObject::connect(window, &QObject::destroyed, [unit] { delete unit; });
}

// The dialog as the setup wizard runs it (port editable), connected to a unit on loopback TCP.
const Register kTcpIpDialog("tcpip-connection", [](test::CGuiHarness& h) -> QWidget* {
  auto* unit = h.StartTcpUnit(CSimUnit(SimModel::kCV3200, SimMode::kBootLoader)).release();
  if (!unit) return nullptr;
  SettingsRecord record = DefaultSettings();
  const std::uint8_t loopback[4] = {127, 0, 0, 1};
  std::copy(loopback, loopback + 4, record.ipAddress);
  record.port = unit->Port();
  h.Context().settings.Write(record);

  auto* frame = new gui::CDownloadMain(h.Context());
  frame->show();
  auto* dialog = new gui::CTcpIpConnectionDlg(h.Context(), frame->Engine().Window(), frame);
  dialog->SetPortEditable(true);
  dialog->open();
  auto* connect = dialog->Controls().Widget(gui::CTcpIpConnectionDlg::kConnectId);
  test::WaitFor([&] { return connect->isEnabled(); });
  QMetaObject::invokeMethod(connect, "click");
  const QWidget* status = dialog->Controls().Widget(gui::CTcpIpConnectionDlg::kStatusId);
  test::WaitFor([&] { return test::TextOf(status) == "Connected"; });
  // The frame (whose engine owns the link the dialog used) and the unit go with the shot.
  QObject::connect(dialog, &QObject::destroyed, frame, &QObject::deleteLater);
  KeepUntilGone(dialog, unit);
  return dialog;
});

// The dialog while an attempt is pending (a loopback listener that never completes a handshake).
const Register kTcpIpConnecting("tcpip-connecting", [](test::CGuiHarness& h) -> QWidget* {
  auto* stalled = new test::CStalledListener();
  SettingsRecord record = DefaultSettings();
  const std::uint8_t loopback[4] = {127, 0, 0, 1};
  std::copy(loopback, loopback + 4, record.ipAddress);
  record.port = stalled->Port();
  h.Context().settings.Write(record);

  auto* frame = new gui::CDownloadMain(h.Context());
  frame->show();
  auto* dialog = new gui::CTcpIpConnectionDlg(h.Context(), frame->Engine().Window(), frame);
  dialog->SetPortEditable(true);
  dialog->open();
  auto* connect = dialog->Controls().Widget(gui::CTcpIpConnectionDlg::kConnectId);
  test::WaitFor([&] { return connect->isEnabled(); });
  QMetaObject::invokeMethod(connect, "click");
  const QWidget* status = dialog->Controls().Widget(gui::CTcpIpConnectionDlg::kStatusId);
  test::WaitFor([&] { return test::TextOf(status) == "Connecting....."; });
  QObject::connect(dialog, &QObject::destroyed, frame, &QObject::deleteLater);
  QObject::connect(dialog, &QObject::destroyed, [stalled] { delete stalled; });
  return dialog;
});

// A wizard over a unit in its boot loader on a pseudo-terminal (found at once), or running its
// application version 2.10 (which the wizard sends to its boot loader first); the unit stays
// until the shot's window is gone.
gui::CDownloadMain* WizardOverUnit(test::CGuiHarness& h, bool withFile, SimMode mode = SimMode::kBootLoader) {
  test::QuietSettings(h);
  if (withFile) {
    const std::string path = (h.Dir() / "ZN-CV3200-2.10.znf").string();
    std::vector<std::uint8_t> image(8 * 1024);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 3);
    WriteFirmwareFile(path, "ZN-CV3200", "2.10", "2024/05/17", image);
    SettingsRecord record = h.Context().settings.Read();
    record.SetFirmwarePath(path);
    record.pathValid = 1;
    h.Context().settings.Write(record);
  }
  CSimUnit sim(SimModel::kCV3200, mode);
  sim.SetUnitName("Lobby rack");
  sim.SetAppVersion(mode == SimMode::kBootLoader ? "2.03" : "2.10");
  sim.SetReleaseDate("2023/11/02");
  SimServerOptions options;
  options.restartDelayMs = 200;
  auto* unit = h.StartPtyUnit(std::move(sim), options).release();
  if (!unit) return nullptr;
  auto* frame = gui::MakeDownloadWizard(h.Context(), nullptr);
  KeepUntilGone(frame, unit);
  frame->show();
  return frame;
}

bool NextWhenReady(gui::CDownloadMain* frame) {
  QPushButton* next = frame->Button(gui::CNewWizDialog::kNextId);
  if (!test::WaitFor([&] { return next->isEnabled(); }, 30000)) return false;
  QMetaObject::invokeMethod(next, "click");
  return true;
}

// No unit anywhere: page 1 after the scan's first ten seconds, with the port doctor's reason.
const Register kNoUnit("download-no-unit", [](test::CGuiHarness& h) -> QWidget* {
  test::QuietSettings(h);
  auto* frame = gui::MakeDownloadWizard(h.Context(), nullptr);
  frame->show();
  const QWidget* details = frame->Pages()[0]->Controls().Widget(gui::CDownloadSub1::kDetailsId);
  test::WaitFor([&] { return details->isVisible(); }, 60000);
  return frame;
});

const Register kConnection("download-connection", [](test::CGuiHarness& h) -> QWidget* {
  gui::CDownloadMain* frame = WizardOverUnit(h, false);
  if (!frame) return nullptr;
  test::WaitFor([&] { return frame->Button(gui::CNewWizDialog::kNextId)->isEnabled(); }, 30000);
  return frame;
});

// Page 2 once it shows the unit's values beside the file and lets the user on.
bool OnFilePage(gui::CDownloadMain* frame) {
  if (!NextWhenReady(frame)) return false;
  const QWidget* unitDate = frame->Pages()[1]->Controls().Widget(gui::CDownloadSub2::kUnitDateId);
  return test::WaitFor([&] {
    return !test::TextOf(unitDate).isEmpty() && frame->Button(gui::CNewWizDialog::kNextId)->isEnabled();
  }, 30000);
}

const Register kFile("download-file", [](test::CGuiHarness& h) -> QWidget* {
  gui::CDownloadMain* frame = WizardOverUnit(h, true);
  if (frame) OnFilePage(frame);
  return frame;
});

// The question before the unit's own version is flashed over it again.
const Register kSameVersion("download-same-version", [](test::CGuiHarness& h) -> QWidget* {
  gui::CDownloadMain* frame = WizardOverUnit(h, true, SimMode::kApplication);
  if (!frame || !OnFilePage(frame)) return frame;
  auto* page = static_cast<gui::CDownloadSub2*>(frame->Pages()[1]);
  QMetaObject::invokeMethod(frame->Button(gui::CNewWizDialog::kNextId), "click");
  if (!test::WaitFor([&] { return page->VersionQuestion() && page->VersionQuestion()->isVisible(); })) return frame;
  QMessageBox* box = page->VersionQuestion();
  QObject::connect(box, &QObject::destroyed, frame, &QObject::deleteLater);
  return box;
});

const Register kProgress("download-progress", [](test::CGuiHarness& h) -> QWidget* {
  gui::CDownloadMain* frame = WizardOverUnit(h, true);
  if (!frame || !OnFilePage(frame) || !NextWhenReady(frame)) return frame;
  test::WaitFor([&] { return frame->Button(gui::CNewWizDialog::kFinishId)->isEnabled(); }, 60000);
  return frame;
});

}  // namespace
}  // namespace cv::shots
