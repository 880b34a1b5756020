/*
 * Builds the TCP/IP tab from a fixed control table and keeps it in step with the engine.
 * OnInitDialog registers the tab, fills every box with zeros and hides the check marks. Selecting
 * the tab turns Apply off, and only the port value reply turns it back on. OnApply checks the
 * port, copies the boxes into m_settings and posts that record to the engine, and each saved reply
 * then shows one check mark.
 */
#include "ui/setup/SetupTcpIp.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "gui/IpAddressCtrl.h"
#include "msg/MessageBox.h"
#include "msg/Messages.h"

namespace cv::gui {
namespace {

using T = CSetupTcpIp;
// Every check-mark picture loads this image; the marks start hidden and appear only when a value
// is reported saved.
constexpr const char* kCheck = ":/art/check.svg";

// Rows with id 0 are never bound; each label row also carries the id of the control placed beside
// it.
constexpr ControlSpec kControls[] = {
    {0, Ctl::kGroup, QT_TRANSLATE_NOOP("Window", "Network Setting"), 36, 22, 207, 99},
    {0, Ctl::kLabel, QT_TRANSLATE_NOOP("Window", "MAC Address :"), 48, 35, 0, 0, T::kMacIds[0]},
    {T::kMacIds[0], Ctl::kEdit, "", 114, 33, 15, 12},
    {T::kMacIds[1], Ctl::kEdit, "", 131, 33, 15, 12},
    {T::kMacIds[2], Ctl::kEdit, "", 148, 33, 15, 12},
    {T::kMacIds[3], Ctl::kEdit, "", 165, 33, 15, 12},
    {T::kMacIds[4], Ctl::kEdit, "", 182, 33, 15, 12},
    {T::kMacIds[5], Ctl::kEdit, "", 199, 33, 14, 12},
    {T::kMacCheckId, Ctl::kPicture, kCheck, 219, 32, 14, 14},
    {0, Ctl::kLabel, QT_TRANSLATE_NOOP("Window", "Host IP Addess :"), 48, 51, 0, 0, T::kIpId},
    {T::kIpId, Ctl::kIpAddress, "", 113, 50, 100, 11},
    {T::kIpCheckId, Ctl::kPicture, kCheck, 220, 48, 14, 14},
    {0, Ctl::kLabel, QT_TRANSLATE_NOOP("Window", "Subnet Mask : "), 48, 68, 0, 0, T::kMaskId},
    {T::kMaskId, Ctl::kIpAddress, "", 113, 67, 100, 11},
    {T::kMaskCheckId, Ctl::kPicture, kCheck, 220, 65, 14, 14},
    {0, Ctl::kLabel, QT_TRANSLATE_NOOP("Window", "Router IP Addess:"), 48, 86, 0, 0, T::kGatewayId},
    {T::kGatewayId, Ctl::kIpAddress, "", 113, 85, 100, 11},
    {T::kGatewayCheckId, Ctl::kPicture, kCheck, 220, 84, 14, 14},
    {0, Ctl::kLabel, QT_TRANSLATE_NOOP("Window", "TCP Port :"), 48, 104, 0, 0, T::kPortId},
    {T::kPortId, Ctl::kEdit, "", 114, 102, 37, 12},
    {T::kPortCheckId, Ctl::kPicture, kCheck, 158, 101, 14, 14},
    {T::kApplyId, Ctl::kButton, QT_TRANSLATE_NOOP("Window", "Apply"), 192, 127, 50, 14},
};
// Has static storage, which CSetupTab needs because it keeps only a reference to its template.
constexpr DialogTemplate kTemplate{T::kTemplateId, "", 280, 200, kControls};

// The port box holds at most five digits: a longer number would be read cut short.
constexpr int kPortDigits = 5;

// Two uppercase, zero-padded hex digits: 10 becomes "0A" and 255 becomes "FF".
QString HexByte(std::uint8_t byte) { return QString::asprintf("%02X", static_cast<unsigned>(byte)); }

}  // namespace

const DialogTemplate& CSetupTcpIp::Template() { return kTemplate; }

CSetupTcpIp::Ui CSetupTcpIp::Bind(const CControlMap& map) {
  Ui ui{};
  for (std::size_t i = 0; i < ui.mac.size(); ++i) ui.mac[i] = map.Bind<QLineEdit>(kMacIds[i]);
  ui.ip = map.Bind<CIpAddressCtrl>(kIpId);
  ui.mask = map.Bind<CIpAddressCtrl>(kMaskId);
  ui.gateway = map.Bind<CIpAddressCtrl>(kGatewayId);
  ui.port = map.Bind<QLineEdit>(kPortId);
  ui.apply = map.Bind<QPushButton>(kApplyId);
  // This order is the one OnEngineMessage indexes by: 0 ip, 1 mask, 2 gateway, 3 port, 4 MAC.
  ui.checks = {map.Bind<QLabel>(kIpCheckId), map.Bind<QLabel>(kMaskCheckId), map.Bind<QLabel>(kGatewayCheckId),
               map.Bind<QLabel>(kPortCheckId), map.Bind<QLabel>(kMacCheckId)};
  return ui;
}

CSetupTcpIp::CSetupTcpIp(CGuiContext& context) : CSetupTab(kTemplate, context) {}

void CSetupTcpIp::OnInitDialog() {
  // The tab's window id rides in wParam so the engine knows where to send the values it reads.
  Post(UM_REG_TCPIP_TAB, Window());
  for (CIpAddressCtrl* address : {m_ui.ip, m_ui.mask, m_ui.gateway}) address->SetAddress({0, 0, 0, 0});
  m_ui.port->setMaxLength(kPortDigits);
  m_ui.port->setText(QStringLiteral("0"));
  HideChecks();
  for (std::size_t i = 0; i < m_ui.mac.size(); ++i) {
    QLineEdit* box = m_ui.mac[i];
    box->setText(QStringLiteral("00"));
    // The MAC boxes can't be edited, yet OnApply still reads them and writes them back in
    // normalised form.
    box->setEnabled(false);
    box->setMaxLength(2);
    box->setAlignment(Qt::AlignCenter);
    box->setAccessibleName(tr("MAC Address byte %1").arg(i + 1));
  }
  const QString checkNames[] = {tr("Host IP address written"), tr("Subnet mask written"),
                                tr("Router IP address written"), tr("TCP port written"), tr("MAC address written")};
  for (std::size_t i = 0; i < m_ui.checks.size(); ++i) m_ui.checks[i]->setAccessibleName(checkNames[i]);
  connect(m_ui.apply, &QPushButton::clicked, this, [this] { OnApply(); });
  // Once more straight to the engine, as the tab always has; a second registration is harmless.
  PostToFrame(UM_REG_TCPIP_TAB, Window());
  // Apply stays off until the first port value arrives, so nothing is sent before the unit has
  // been read.
  EnableApply(false);
}

void CSetupTcpIp::OnEngineMessage(const Message& msg) {
  switch (msg.id) {
    case UM_TCPIP_TAB_SELECTED:
      // The engine reads MC, IP, SM, DG and PT now; "Apply" waits for the last of them.
      EnableApply(false);
      break;
    case UM_MC_VALUE: {
      std::uint8_t mac[6];
      // The reply's hex text becomes six bytes, each shown as two uppercase digits.
      HexToBytes(ReplyText(msg.wParam), mac, 6);
      for (std::size_t i = 0; i < m_ui.mac.size(); ++i) m_ui.mac[i]->setText(HexByte(mac[i]));
      break;
    }
    case UM_IP_VALUE: ShowAddress(*m_ui.ip, ReplyText(msg.wParam)); break;
    case UM_SM_VALUE: ShowAddress(*m_ui.mask, ReplyText(msg.wParam)); break;
    case UM_DG_VALUE: ShowAddress(*m_ui.gateway, ReplyText(msg.wParam)); break;
    case UM_PT_VALUE:
      // The port arrives as hex text and is shown in decimal; because this is the last value read,
      // Apply comes back on here.
      m_ui.port->setText(QString::number(PortFromHex(ReplyText(msg.wParam))));
      EnableApply(true);
      break;
    // Indices 0 to 3 follow the ip, mask, gateway, port order of Ui::checks.
    case UM_IP_SAVED: m_ui.checks[0]->show(); break;
    case UM_SM_SAVED: m_ui.checks[1]->show(); break;
    case UM_DG_SAVED: m_ui.checks[2]->show(); break;
    case UM_PT_SAVED: m_ui.checks[3]->show(); break;
    default: break;
  }
}

void CSetupTcpIp::OnApply() {
  // Leading digits of the box; a port the unit could not be reached on is not sent, since the
  // unit restarts with whatever it is given.
  const QString text = m_ui.port->text().left(kPortDigits);
  // Only ASCII digits count, so other Unicode digits stop the scan. For example, "8080x" gives 4
  // digits and port 8080, "x80" gives 0 and is refused, and "70000" is refused as above 65535.
  qsizetype digits = 0;
  while (digits < text.size() && text[digits].isDigit() && text[digits].unicode() < 0x80) ++digits;
  const int port = digits == 0 ? 0 : text.left(digits).toInt();
  if (port < 1 || port > 65535) {
    ShowMessageBox("The network settings were not sent: the TCP port must be a number from 1 to 65535.");
    return;
  }

  // Apply goes off and the marks are cleared before sending, so any mark shown afterwards belongs
  // to this save.
  EnableApply(false);
  HideChecks();
  // Copies the control's four octets, in order, into the record's array.
  const auto store = [](const CIpAddressCtrl* control, std::uint8_t* out) {
    const auto octets = control->Address();
    std::copy(octets.begin(), octets.end(), out);
  };
  store(m_ui.ip, m_settings.ipAddress);
  store(m_ui.mask, m_settings.subnetMask);
  store(m_ui.gateway, m_settings.gateway);
  m_settings.tcpPort = static_cast<std::uint16_t>(port);
  for (std::size_t i = 0; i < m_ui.mac.size(); ++i) {
    QLineEdit* box = m_ui.mac[i];
    std::uint8_t byte = 0;
    // Only the first two characters are parsed; the box is then rewritten as the two-digit
    // uppercase form of the byte it gave.
    HexToBytes(box->text().left(2).toLatin1().toStdString(), &byte, 1);
    m_settings.macAddress[i] = byte;
    box->setText(HexByte(byte));
  }
  // The record goes by address straight to the engine's window rather than through the tab's own.
  PostToFrame(UM_SAVE_NETWORK, PassBuffer(&m_settings));
}

// Zero-filled octets are loaded from the engine's hex text and then shown in the control.
void CSetupTcpIp::ShowAddress(CIpAddressCtrl& control, std::string_view hex) {
  std::array<std::uint8_t, 4> octets{};
  HexToBytes(hex, octets.data(), octets.size());
  control.SetAddress(octets);
}

// Hides all five marks, the MAC one included.
void CSetupTcpIp::HideChecks() const {
  for (QWidget* check : m_ui.checks) check->hide();
}

void CSetupTcpIp::EnableApply(bool enable) const { m_ui.apply->setEnabled(enable); }

}  // namespace cv::gui
