// The Firmware Download wizard's pages and the TCP/IP connection dialog, against the simulated
// unit.
#include <QLabel>

#include "download/StalledListener.h"
#include "link/dialog/TcpIpConnectionDlg.h"
#include "shots/Shots.h"
#include "ui/download/DownloadMain.h"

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
  test::WaitFor([&] { return test::TextOf(dialog->Controls().Widget(gui::CTcpIpConnectionDlg::kStatusId)) == "Connected"; });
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
  test::WaitFor([&] { return test::TextOf(dialog->Controls().Widget(gui::CTcpIpConnectionDlg::kStatusId)) == "Connecting....."; });
  QObject::connect(dialog, &QObject::destroyed, frame, &QObject::deleteLater);
  QObject::connect(dialog, &QObject::destroyed, [stalled] { delete stalled; });
  return dialog;
});

}  // namespace
}  // namespace cv::shots
