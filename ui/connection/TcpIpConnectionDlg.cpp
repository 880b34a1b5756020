/*
 * Builds the connection window from a template and drives one attempt at a time through its loop
 * link to the engine's window. On first show it fills itself from the settings, registers with
 * UM_REG_TCP_DIALOG and waits for UM_TCP_LINK before enabling Connect. Connect posts
 * UM_TCP_ADDRESS, saves the settings and starts the attempt on that link, while a 500 ms timer
 * cycles the "Connecting" texts. UM_TCP_CONNECT_OUTCOME ends the attempt: on success a one-second
 * timer closes with 1, on failure "Disconnected" is shown. done detaches the link, so messages
 * that arrive later are dropped.
 */
#include "ui/connection/TcpIpConnectionDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>
#include <cstring>

#include "gui/IpAddressCtrl.h"
#include "msg/Messages.h"

namespace cv::gui {
namespace {

using Dlg = CTcpIpConnectionDlg;

constexpr ControlSpec kControls[] = {
    {0, Ctl::kGroup, QT_TRANSLATE_NOOP("Window", "TCPIP Setting"), 7, 7, 170, 60},
    {0, Ctl::kLabel, QT_TRANSLATE_NOOP("Window", "IP Address :"), 17, 20, 0, 0, Dlg::kAddressId},
    {Dlg::kAddressId, Ctl::kIpAddress, "", 65, 17, 100, 12},
    {0, Ctl::kLabel, QT_TRANSLATE_NOOP("Window", "Port :"), 38, 38, 0, 0, Dlg::kPortId},
    {Dlg::kPortId, Ctl::kEdit, "", 65, 36, 28, 12},
    {0, Ctl::kLabel, QT_TRANSLATE_NOOP("Window", "Status :"), 31, 53, 0, 0, Dlg::kStatusId},
    {Dlg::kStatusId, Ctl::kStatus, "", 66, 53, 52, 8},
    {Dlg::kConnectId, Ctl::kDefaultButton, QT_TRANSLATE_NOOP("Window", "Connect"), 25, 70, 50, 14},
    {Dlg::kCancelId, Ctl::kButton, QT_TRANSLATE_NOOP("Window", "Cancel"), 115, 70, 50, 14},
};
constexpr DialogTemplate kTemplate{Dlg::kTemplateId, QT_TRANSLATE_NOOP("Window", "TCPIP Connection"), 186, 91, kControls};

constexpr const char* kProgressTexts[] = {
    QT_TRANSLATE_NOOP("cv::gui::CTcpIpConnectionDlg", "Connecting."), QT_TRANSLATE_NOOP("cv::gui::CTcpIpConnectionDlg", "Connecting.."),
    QT_TRANSLATE_NOOP("cv::gui::CTcpIpConnectionDlg", "Connecting..."), QT_TRANSLATE_NOOP("cv::gui::CTcpIpConnectionDlg", "Connecting...."),
    QT_TRANSLATE_NOOP("cv::gui::CTcpIpConnectionDlg", "Connecting.....")};
// Must match the number of progress texts, since OnProgressTick wraps the index with it.
constexpr int kProgressCount = 5;

}  // namespace

const DialogTemplate& CTcpIpConnectionDlg::Template() { return kTemplate; }

CTcpIpConnectionDlg::Ui CTcpIpConnectionDlg::Bind(const CControlMap& map) {
  // The order follows the fields of Ui.
  return {map.Bind<CIpAddressCtrl>(kAddressId), map.Bind<QLineEdit>(kPortId), map.Bind<CStatusLine>(kStatusId),
          map.Bind<QPushButton>(kConnectId), map.Bind<QPushButton>(kCancelId)};
}

CTcpIpConnectionDlg::CTcpIpConnectionDlg(CGuiContext& context, WindowId engineWindow, QWidget* parent)
    : QDialog(parent),
      m_context(context),
      m_engineWindow(engineWindow),
      m_units(DialogFont()),
      m_controls(BuildControls(*this, kTemplate, m_units)),
      m_ui(Bind(m_controls)) {
  MakeWhite(*this);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  // The port edit stays disabled unless OnOpening finds it editable; it then shows the default
  // port.
  m_ui.port->setEnabled(false);
  m_ui.status->hide();
  // Usable once the frame has named its link (its answer to the registration).
  m_ui.connectButton->setEnabled(false);
  connect(m_ui.connectButton, &QPushButton::clicked, this, [this] { OnConnect(); });
  connect(m_ui.cancel, &QPushButton::clicked, this, [this] { reject(); });
}

CTcpIpConnectionDlg::~CTcpIpConnectionDlg() { m_link.Detach(); }

void CTcpIpConnectionDlg::SetPortEditable(bool editable) { m_portEditable = editable; }

void CTcpIpConnectionDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // OnOpening runs only on the first show, so hiding and showing again neither registers a second
  // time nor resets the fields.
  if (!m_opened) {
    m_opened = true;
    OnOpening();
  }
}

void CTcpIpConnectionDlg::OnOpening() {
  const SettingsRecord record = m_context.settings.Read();
  m_ui.address->SetAddress({record.ipAddress[0], record.ipAddress[1], record.ipAddress[2], record.ipAddress[3]});
  if (m_portEditable) {
    m_ui.port->setEnabled(true);
    m_port = record.port;
  }
  m_ui.port->setText(QString::number(m_port));
  m_ui.status->hide();
  m_animationIndex = 0;
  m_connecting = false;

  m_link.Attach(m_context.loop, m_engineWindow, [this](const Message& msg) { OnMessage(msg); });
  // The dialog's own window goes in wParam, so the engine can answer it with UM_TCP_LINK.
  m_link.Post(UM_REG_TCP_DIALOG, m_link.Window());
}

int CTcpIpConnectionDlg::TypedPort() const {
  // Example: "80a9" gives 80, "123456" is cut to "12345", and text that is empty or starts with a
  // non-digit gives 0.
  const QString text = m_ui.port->text().left(5);
  int value = 0;
  for (const QChar c : text) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) break;
    value = value * 10 + (c.unicode() - '0');
  }
  return value;
}

void CTcpIpConnectionDlg::OnConnect() {
  // Clicks are ignored during an attempt, after success, or before the link has arrived.
  if (m_connecting || m_connected || !m_tcp) return;
  // A connection that is up is dropped before the new attempt.
  if (m_tcp->IsReceiving()) m_tcp->Close();

  m_connecting = true;
  m_ui.status->show();
  ShowStatus(tr(kProgressTexts[m_animationIndex]));
  // Text 0 shows first; each tick advances before showing, so the ticks show texts 2, 3, 4, 0, 1,
  // 2 and so on.
  ++m_animationIndex;
  m_link.SetTimer(kProgressTimer, kProgressPeriodMs);

  const std::array<std::uint8_t, 4> octets = m_ui.address->Address();
  std::snprintf(m_addressText, sizeof m_addressText, "%d.%d.%d.%d", octets[0], octets[1], octets[2], octets[3]);
  // The port is read before it is announced, so the frame reconnects to the port this attempt
  // uses (not to the one of the attempt before).
  if (m_portEditable) m_port = TypedPort();
  // Masked into 0..65535: a typed 99999 becomes 34463.
  const int port = m_port & 0xFFFF;
  // Only a pointer to the member buffer is posted; it stays valid while the dialog lives.
  m_link.Post(UM_TCP_ADDRESS, static_cast<WParam>(port), reinterpret_cast<LParam>(m_addressText));

  SettingsRecord record = m_context.settings.Read();
  std::memcpy(record.ipAddress, octets.data(), sizeof record.ipAddress);
  if (m_portEditable) record.port = static_cast<std::uint16_t>(port);
  // The settings are written before the attempt, so they keep the entered address even if it
  // fails.
  m_context.settings.Write(record);

  // A return of 0 is an immediate failure with no outcome message to wait for, so the dialog ends
  // the attempt here.
  if (m_tcp->Connect(m_addressText, port) == 0) {
    m_link.KillTimer(kProgressTimer);
    ShowStatus(tr(kDisconnected));
    m_connecting = false;
  }
  m_ui.connectButton->setEnabled(false);
}

void CTcpIpConnectionDlg::reject() {
  // Once connected the dialog closes by itself; cancelling now would drop the new connection.
  if (m_connected) return;
  // With no attempt running, Cancel closes with kCancelId, 2.
  if (!m_connecting) {
    done(kCancelId);
    return;
  }
  // Abort the attempt; its failure then arrives as the outcome and shows "Disconnected".
  m_ui.connectButton->setEnabled(true);
  // m_connecting stays set; the failure outcome that follows clears it.
  if (m_tcp && (m_tcp->IsReceiving() || m_tcp->IsOpen())) m_tcp->Close();
}

void CTcpIpConnectionDlg::done(int result) {
  // Both timers stop, so no WM_TIMER arrives for a closed dialog.
  StopAttemptTimers();
  // Whatever is still on its way to the dialog is dropped from now on.
  m_link.Detach();
  QDialog::done(result);
}

void CTcpIpConnectionDlg::OnMessage(const Message& msg) {
  switch (msg.id) {
    case UM_TCP_LINK:
      m_tcp = TakeBuffer<ITcpLink>(msg.wParam);
      // Connect is enabled only for a non-null link while no attempt is running or finished.
      m_ui.connectButton->setEnabled(m_tcp != nullptr && !m_connecting && !m_connected);
      break;
    case UM_TCP_CONNECT_OUTCOME:
      // Only 1 counts as connected; any other value is a failure.
      OnOutcome(msg.wParam == 1);
      break;
    case WM_TIMER:
      if (msg.wParam == kProgressTimer) OnProgressTick();
      if (msg.wParam == kCloseTimer) {
        // The close timer is killed before done, so it fires only once.
        m_link.KillTimer(kCloseTimer);
        done(1);
      }
      break;
    default:
      break;
  }
}

void CTcpIpConnectionDlg::OnOutcome(bool connected) {
  m_link.KillTimer(kProgressTimer);
  if (connected) {
    m_connected = true;
    // Cancel is disabled because reject ignores it once connected; the close timer ends the dialog
    // with 1.
    m_ui.cancel->setEnabled(false);
    m_ui.connectButton->setEnabled(false);
    ShowStatus(tr(kConnected));
    m_link.SetTimer(kCloseTimer, kClosePeriodMs);
    return;
  }
  m_connecting = false;
  ShowStatus(tr(kDisconnected));
}

void CTcpIpConnectionDlg::OnProgressTick() {
  if (m_animationIndex < kProgressCount) ++m_animationIndex;
  // The index never exceeds 4 when used: reaching 5 wraps it to 0.
  if (m_animationIndex == kProgressCount) m_animationIndex = 0;
  ShowStatus(tr(kProgressTexts[m_animationIndex]));
}

void CTcpIpConnectionDlg::ShowStatus(const QString& text) {
  m_ui.status->SetText(text);
  m_ui.status->show();
}

void CTcpIpConnectionDlg::StopAttemptTimers() {
  m_link.KillTimer(kProgressTimer);
  m_link.KillTimer(kCloseTimer);
}

}  // namespace cv::gui
