#include "ui/download/DownloadSub1.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "app/NewWizDialog.h"
#include "link/dialog/TcpIpConnectionDlg.h"
#include "msg/Messages.h"

namespace cv::gui {
namespace {

using Page = CDownloadSub1;

constexpr ControlSpec kControls[] = {
    {0, Ctl::kPicture, ":/art/page-connection.svg", 4, 8, 72, 182},
    {Page::kTitleId, Ctl::kTitle, "Step1 : Cable Connection", 84, 6, 216, 14},
    {0, Ctl::kGroup, "Connection Port", 84, 28, 216, 62},
    {0, Ctl::kLabel, "Port:", 94, 46, 0, 0, Page::kPortId},
    {Page::kPortId, Ctl::kCombo, "", 122, 43, 72, 14},
    {Page::kReconnectId, Ctl::kButton, "Reconnect (TCP/IP)", 202, 42, 88, 15},
    {0, Ctl::kLabel, "Note : Choose connection port", 94, 70, 196, 9},
    {0, Ctl::kGroup, "Connected Devices", 84, 100, 216, 72},
    {0, Ctl::kLabel, "Device Name:", 94, 121, 0, 0, Page::kDeviceId},
    {Page::kDeviceId, Ctl::kCombo, "", 172, 118, 118, 14},
    {0, Ctl::kLabel, "Bootloader Version : ", 94, 147, 0, 0, Page::kBootVersionId},
    {Page::kBootVersionId, Ctl::kDisplay, "", 172, 144, 118, 13},
};
constexpr DialogTemplate kTemplate{Page::kTemplateId, "", 306, 198, kControls};

}  // namespace

CDownloadSub1::CDownloadSub1(CGuiContext& context) : CNewWizPage(kTemplate), m_context(context) {}

void CDownloadSub1::OnInitDialog() {
  if (auto* port = Ctl<QComboBox>(kPortId)) {
    port->addItems({QStringLiteral("USB"), QStringLiteral("TCP/IP")});
    port->setCurrentIndex(kUsbItem);
    connect(port, &QComboBox::currentIndexChanged, this, [this](int index) { OnPortChosen(index); });
  }
  if (auto* reconnect = Ctl<QPushButton>(kReconnectId)) {
    connect(reconnect, &QPushButton::clicked, this, [this] { OnReconnect(); });
  }
  ShowComboText(Ctl<QComboBox>(kDeviceId), QStringLiteral("DEVICE NOT DETECTED"));
  if (auto* boot = Ctl<QLineEdit>(kBootVersionId)) boot->setText(QStringLiteral("NONE"));
  Post(UM_REG_DOWNLOAD_PAGE1, Window());
}

void CDownloadSub1::OnPortChosen(int index) {
  if (index == kTcpIpItem) {
    RunConnectionDialog(true);
    return;
  }
  Post(UM_SET_LINK_TYPE, static_cast<WParam>(static_cast<LParam>(index)));
}

void CDownloadSub1::OnReconnect() {
  const auto* port = Ctl<QComboBox>(kPortId);
  if (port && port->currentIndex() == kTcpIpItem) RunConnectionDialog(false);
}

void CDownloadSub1::RunConnectionDialog(bool announceLinkType) {
  // One dialog at a time; a second request while it is open only brings it forward.
  if (m_dialog) {
    m_dialog->raise();
    m_dialog->activateWindow();
    return;
  }
  m_dialog = new CTcpIpConnectionDlg(m_context, Frame()->EngineWindow(), this);
  m_dialog->setAttribute(Qt::WA_DeleteOnClose);
  if (announceLinkType) {
    // The engine learns of TCP/IP when the dialog has closed, connected or not.
    connect(m_dialog, &QDialog::finished, this, [this] { Post(UM_SET_LINK_TYPE, kTcpIpItem); });
  }
  m_dialog->open();
}

void CDownloadSub1::OnEngineMessage(const Message& msg) {
  switch (msg.id) {
    case UM_DEVICE_NAME:
      m_deviceName = ReplyText(msg.wParam);
      break;
    case UM_UNIT_NAME:
      m_unitName = ReplyText(msg.wParam);
      ShowComboText(Ctl<QComboBox>(kDeviceId), QString::fromStdString(m_deviceName + ":" + m_unitName));
      break;
    case UM_BOOTLOADER_VERSION:
      if (auto* boot = Ctl<QLineEdit>(kBootVersionId)) {
        boot->setText(QStringLiteral("Ver") + QString::fromStdString(std::string(ReplyText(msg.wParam))));
      }
      break;
    case UM_LINK_LOST:
      ShowComboText(Ctl<QComboBox>(kDeviceId), QStringLiteral("DISCONNECTED"));
      if (auto* boot = Ctl<QLineEdit>(kBootVersionId)) boot->setText(QStringLiteral("LOST"));
      break;
    default:
      break;
  }
}

}  // namespace cv::gui
