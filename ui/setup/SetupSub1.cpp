#include "ui/setup/SetupSub1.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "app/NewWizDialog.h"
#include "link/dialog/TcpIpConnectionDlg.h"
#include "msg/MessageBox.h"
#include "msg/Messages.h"
#include "ui/SupportLogMenu.h"
#include "ui/setup/ClockText.h"
#include "ui/setup/SetupMain.h"
#include "ui/setup/UnitNameText.h"

namespace cv::gui {
namespace {

using P = CSetupSub1;

// Labels of the value boxes end just left of the boxes.
constexpr ControlSpec kControls[] = {
    {P::kTitleId, Ctl::kTitle, "Step1 : Cable Connection", 7, 6, 246, 21},
    {0, Ctl::kGroup, "Connection Port", 51, 16, 207, 34},
    {0, Ctl::kLabel, "Port:", 67, 33, 0, 0, P::kPortId},
    {P::kPortId, Ctl::kCombo, "", 91, 31, 68, 13},
    {P::kReconnectId, Ctl::kButton, "Reconnect (TCP/IP)", 167, 30, 85, 14},
    {0, Ctl::kLabel, "Note : Choose connection port first", 51, 50, 0, 0},
    {0, Ctl::kGroup, "Connected Devices", 51, 64, 206, 103},
    {0, Ctl::kLabelRight, "Device Name:", 54, 78, 72, 10, P::kDeviceNameId},
    {P::kDeviceNameId, Ctl::kUserEdit, "", 128, 76, 106, 12},
    {0, Ctl::kLabelRight, "Bootloader Version:", 54, 93, 72, 10, P::kBootloaderId},
    {P::kBootloaderId, Ctl::kUserEdit, "", 128, 91, 37, 12},
    {0, Ctl::kLabelRight, "Firmware Version:", 54, 108, 72, 10, P::kFirmwareId},
    {P::kFirmwareId, Ctl::kUserEdit, "", 128, 106, 37, 12},
    {0, Ctl::kLabelRight, "FPGA Version : ", 54, 123, 72, 10, P::kFpgaId},
    {P::kFpgaId, Ctl::kUserEdit, "", 128, 121, 36, 12},
    {0, Ctl::kLabelRight, "Released Date:", 54, 138, 72, 10, P::kReleaseDateId},
    {P::kReleaseDateId, Ctl::kUserEdit, "", 128, 136, 45, 12},
    {P::kUpdateId, Ctl::kButton, "Update", 210, 134, 40, 14},
    {0, Ctl::kLabelRight, "Unit Time/Date :", 54, 153, 72, 10, P::kClockId},
    {P::kClockId, Ctl::kUserEdit, "", 128, 151, 123, 12},
    {0, Ctl::kGroup, "Change Unit Name (Max 16 Chars)", 51, 180, 207, 34},
    {P::kNewNameId, Ctl::kEdit, "", 64, 193, 87, 14},
    {P::kApplyId, Ctl::kButton, "Apply", 161, 194, 40, 14},
};
constexpr DialogTemplate kTemplate{P::kTemplateId, "", 314, 220, kControls};

constexpr int kUsb = 0;
constexpr int kTcpIp = 1;

QString FromUnit(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

CSetupSub1::CSetupSub1(CGuiContext& context)
    : CNewWizPage(kTemplate), m_context(context), m_clock([] { return QDateTime::currentDateTime(); }) {}

void CSetupSub1::OnInitDialog() {
  AddSupportLogMenu(this, [this]() -> CSupportLog* {
    auto* frame = dynamic_cast<CSetupMain*>(Frame());
    return frame ? &frame->SupportLog() : nullptr;
  });
  // A title is read from its top: the group box below starts where a centred title would be.
  if (auto* title = Ctl<QLabel>(kTitleId)) title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto* port = Ctl<QComboBox>(kPortId);
  port->addItem(QStringLiteral("USB"));
  port->addItem(QStringLiteral("TCP/IP"));
  port->setCurrentIndex(kUsb);
  connect(port, &QComboBox::currentIndexChanged, this, [this](int index) { OnPortChosen(index); });
  connect(Ctl<QPushButton>(kReconnectId), &QPushButton::clicked, this, [this] {
    if (Ctl<QComboBox>(kPortId)->currentIndex() == kTcpIp) OpenTcpIpDialog();
  });
  connect(Ctl<QPushButton>(kApplyId), &QPushButton::clicked, this, [this] { OnApply(); });
  connect(Ctl<QPushButton>(kUpdateId), &QPushButton::clicked, this, [this] { OnUpdate(); });

  ShowText(kDeviceNameId, QStringLiteral("DEVICE NOT DETECTED"));
  for (int id : {kBootloaderId, kFirmwareId, kFpgaId, kReleaseDateId}) ShowText(id, QStringLiteral("NONE"));
  ShowText(kClockId, {});
  auto* newName = Ctl<QLineEdit>(kNewNameId);
  newName->clear();
  newName->setMaxLength(static_cast<int>(kUnitNameLength));
  newName->setAccessibleName(QStringLiteral("New unit name"));

  Post(UM_REG_UNIT_PAGE, Window());
}

void CSetupSub1::OnPortChosen(int index) {
  Post(UM_SET_LINK_TYPE, static_cast<WParam>(index));
  if (index == kTcpIp) OpenTcpIpDialog();
}

void CSetupSub1::OpenTcpIpDialog() {
  if (m_tcpDialog && m_tcpDialog->isVisible()) return;  // one connection dialog at a time
  auto* dialog = new CTcpIpConnectionDlg(m_context, Frame()->EngineWindow(), this);
  dialog->SetPortEditable(true);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  m_tcpDialog = dialog;
  dialog->open();
}

void CSetupSub1::OnApply() {
  const QString name = Ctl<QLineEdit>(kNewNameId)->text().left(static_cast<qsizetype>(kUnitNameLength));
  if (!IsSendableUnitName(name)) {
    ShowMessageBox(kUnitNameRefused);
    return;
  }
  // The engine pads the 16 characters with spaces where the buffer holds zeros; an empty box
  // is sent too.
  std::fill(std::begin(m_newName), std::end(m_newName), '\0');
  const QByteArray bytes = name.toLatin1();
  std::copy(bytes.begin(), bytes.end(), m_newName);
  Post(UM_SAVE_UNIT_NAME, PassBuffer(m_newName));
}

void CSetupSub1::OnUpdate() {
  const std::string text = ClockSettingText(m_clock());
  std::fill(std::begin(m_clockText), std::end(m_clockText), '\0');
  text.copy(m_clockText, sizeof m_clockText - 1);
  Post(UM_SET_CLOCK, PassBuffer(m_clockText));
}

void CSetupSub1::OnEngineMessage(const Message& msg) {
  // Only the engine's text notifications carry a text; the page's own requests pass by here too.
  const auto text = [&msg] { return ReplyText(msg.wParam); };
  switch (msg.id) {
    case UM_DEVICE_NAME:
      // Shown with the unit name, which the engine reads next.
      m_deviceName = text();
      break;
    case UM_UNIT_NAME: {
      m_unitName = text();
      ShowNames();
      // The unit pads its name with spaces; the box offers the name itself for editing.
      QString name = FromUnit(m_unitName);
      while (name.endsWith(QLatin1Char(' '))) name.chop(1);
      Ctl<QLineEdit>(kNewNameId)->setText(name);
      break;
    }
    case UM_BOOTLOADER_VERSION: ShowText(kBootloaderId, QStringLiteral("Ver") + FromUnit(text())); break;
    case UM_FIRMWARE_VERSION: ShowText(kFirmwareId, QStringLiteral("Ver") + FromUnit(text())); break;
    case UM_FPGA_VERSION: ShowText(kFpgaId, QStringLiteral("Ver") + FromUnit(text())); break;
    case UM_RELEASE_DATE: ShowText(kReleaseDateId, FromUnit(text())); break;
    case UM_CLOCK_VALUE: ShowText(kClockId, FromUnit(text())); break;
    case UM_LINK_LOST:
      // The boot loader version and the clock keep their last texts.
      ShowText(kDeviceNameId, QStringLiteral("DISCONNECTED"));
      ShowText(kFirmwareId, QStringLiteral("LOST"));
      ShowText(kFpgaId, QStringLiteral("LOST"));
      ShowText(kReleaseDateId, QStringLiteral("SIGNAL"));
      break;
    default:
      break;
  }
}

void CSetupSub1::ShowNames() const {
  ShowText(kDeviceNameId, FromUnit(m_deviceName) + QLatin1Char(':') + FromUnit(m_unitName));
}

void CSetupSub1::ShowText(int id, const QString& text) const {
  if (auto* box = Ctl<QLineEdit>(id)) {
    box->setText(text);
    box->setCursorPosition(0);
  }
}

}  // namespace cv::gui
