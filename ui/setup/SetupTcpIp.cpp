#include "ui/setup/SetupTcpIp.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "app/IpAddressCtrl.h"
#include "msg/MessageBox.h"
#include "msg/Messages.h"

namespace cv::gui {
namespace {

using T = CSetupTcpIp;
constexpr const char* kCheck = ":/art/check.svg";

constexpr ControlSpec kControls[] = {
    {0, Ctl::kGroup, "Network Setting", 36, 22, 207, 99},
    {0, Ctl::kLabel, "MAC Address :", 48, 35, 0, 0, T::kMacIds[0]},
    {T::kMacIds[0], Ctl::kEdit, "", 114, 33, 15, 12},
    {T::kMacIds[1], Ctl::kEdit, "", 131, 33, 15, 12},
    {T::kMacIds[2], Ctl::kEdit, "", 148, 33, 15, 12},
    {T::kMacIds[3], Ctl::kEdit, "", 165, 33, 15, 12},
    {T::kMacIds[4], Ctl::kEdit, "", 182, 33, 15, 12},
    {T::kMacIds[5], Ctl::kEdit, "", 199, 33, 14, 12},
    {T::kMacCheckId, Ctl::kPicture, kCheck, 219, 32, 14, 14},
    {0, Ctl::kLabel, "Host IP Addess :", 48, 51, 0, 0, T::kIpId},
    {T::kIpId, Ctl::kIpAddress, "", 113, 50, 100, 11},
    {T::kIpCheckId, Ctl::kPicture, kCheck, 220, 48, 14, 14},
    {0, Ctl::kLabel, "Subnet Mask : ", 48, 68, 0, 0, T::kMaskId},
    {T::kMaskId, Ctl::kIpAddress, "", 113, 67, 100, 11},
    {T::kMaskCheckId, Ctl::kPicture, kCheck, 220, 65, 14, 14},
    {0, Ctl::kLabel, "Router IP Addess:", 48, 86, 0, 0, T::kGatewayId},
    {T::kGatewayId, Ctl::kIpAddress, "", 113, 85, 100, 11},
    {T::kGatewayCheckId, Ctl::kPicture, kCheck, 220, 84, 14, 14},
    {0, Ctl::kLabel, "TCP Port :", 48, 104, 0, 0, T::kPortId},
    {T::kPortId, Ctl::kEdit, "", 114, 102, 37, 12},
    {T::kPortCheckId, Ctl::kPicture, kCheck, 158, 101, 14, 14},
    {T::kApplyId, Ctl::kButton, "Apply", 192, 127, 50, 14},
};
constexpr DialogTemplate kTemplate{T::kTemplateId, "", 280, 200, kControls};

constexpr int kCheckIds[] = {T::kIpCheckId, T::kMaskCheckId, T::kGatewayCheckId, T::kPortCheckId, T::kMacCheckId};

// The port box holds at most five digits: a longer number would be read cut short.
constexpr int kPortDigits = 5;

QString HexByte(std::uint8_t byte) { return QString::asprintf("%02X", static_cast<unsigned>(byte)); }

}  // namespace

CSetupTcpIp::CSetupTcpIp(CGuiContext& context) : CSetupTab(kTemplate, context) {}

void CSetupTcpIp::OnInitDialog() {
  Post(UM_REG_TCPIP_TAB, Window());
  for (int id : {kIpId, kMaskId, kGatewayId}) Ctl<CIpAddressCtrl>(id)->SetAddress({0, 0, 0, 0});
  auto* port = Ctl<QLineEdit>(kPortId);
  port->setMaxLength(kPortDigits);
  port->setText(QStringLiteral("0"));
  HideChecks();
  for (int i = 0; i < 6; ++i) {
    auto* box = Ctl<QLineEdit>(kMacIds[i]);
    box->setText(QStringLiteral("00"));
    box->setEnabled(false);
    box->setMaxLength(2);
    box->setAlignment(Qt::AlignCenter);
    box->setAccessibleName(QStringLiteral("MAC Address byte %1").arg(i + 1));
  }
  const std::pair<int, const char*> checkNames[] = {
      {kIpCheckId, "Host IP address written"}, {kMaskCheckId, "Subnet mask written"},
      {kGatewayCheckId, "Router IP address written"}, {kPortCheckId, "TCP port written"},
      {kMacCheckId, "MAC address written"}};
  for (const auto& [id, name] : checkNames) Controls().Widget(id)->setAccessibleName(QString::fromUtf8(name));
  connect(Ctl<QPushButton>(kApplyId), &QPushButton::clicked, this, [this] { OnApply(); });
  // Once more straight to the engine, as the tab always has; a second registration is harmless.
  PostToFrame(UM_REG_TCPIP_TAB, Window());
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
      HexToBytes(ReplyText(msg.wParam), mac, 6);
      for (int i = 0; i < 6; ++i) Ctl<QLineEdit>(kMacIds[i])->setText(HexByte(mac[i]));
      break;
    }
    case UM_IP_VALUE: ShowAddress(kIpId, ReplyText(msg.wParam)); break;
    case UM_SM_VALUE: ShowAddress(kMaskId, ReplyText(msg.wParam)); break;
    case UM_DG_VALUE: ShowAddress(kGatewayId, ReplyText(msg.wParam)); break;
    case UM_PT_VALUE:
      Ctl<QLineEdit>(kPortId)->setText(QString::number(PortFromHex(ReplyText(msg.wParam))));
      EnableApply(true);
      break;
    case UM_IP_SAVED: ShowCheck(kIpCheckId, true); break;
    case UM_SM_SAVED: ShowCheck(kMaskCheckId, true); break;
    case UM_DG_SAVED: ShowCheck(kGatewayCheckId, true); break;
    case UM_PT_SAVED: ShowCheck(kPortCheckId, true); break;
    default: break;
  }
}

void CSetupTcpIp::OnApply() {
  // Leading digits of the box; a port the unit could not be reached on is not sent, since the
  // unit restarts with whatever it is given.
  const QString text = Ctl<QLineEdit>(kPortId)->text().left(kPortDigits);
  qsizetype digits = 0;
  while (digits < text.size() && text[digits].isDigit() && text[digits].unicode() < 0x80) ++digits;
  const int port = digits == 0 ? 0 : text.left(digits).toInt();
  if (port < 1 || port > 65535) {
    ShowMessageBox("The network settings were not sent: the TCP port must be a number from 1 to 65535.");
    return;
  }

  EnableApply(false);
  HideChecks();
  const auto store = [](const CIpAddressCtrl* control, std::uint8_t* out) {
    const auto octets = control->Address();
    std::copy(octets.begin(), octets.end(), out);
  };
  store(Ctl<CIpAddressCtrl>(kIpId), m_settings.ipAddress);
  store(Ctl<CIpAddressCtrl>(kMaskId), m_settings.subnetMask);
  store(Ctl<CIpAddressCtrl>(kGatewayId), m_settings.gateway);
  m_settings.tcpPort = static_cast<std::uint16_t>(port);
  for (int i = 0; i < 6; ++i) {
    auto* box = Ctl<QLineEdit>(kMacIds[i]);
    std::uint8_t byte = 0;
    HexToBytes(box->text().left(2).toLatin1().toStdString(), &byte, 1);
    m_settings.macAddress[i] = byte;
    box->setText(HexByte(byte));
  }
  PostToFrame(UM_SAVE_NETWORK, PassBuffer(&m_settings));
}

void CSetupTcpIp::ShowAddress(int id, std::string_view hex) const {
  std::array<std::uint8_t, 4> octets{};
  HexToBytes(hex, octets.data(), octets.size());
  Ctl<CIpAddressCtrl>(id)->SetAddress(octets);
}

void CSetupTcpIp::ShowCheck(int id, bool shown) const {
  if (QWidget* check = Controls().Widget(id)) check->setVisible(shown);
}

void CSetupTcpIp::HideChecks() const {
  for (int id : kCheckIds) ShowCheck(id, false);
}

void CSetupTcpIp::EnableApply(bool enable) const { Ctl<QPushButton>(kApplyId)->setEnabled(enable); }

}  // namespace cv::gui
