/*
 * Lays out the Device Setup wizard's first page from a static table and connects its controls to
 * requests posted to the engine. On init the page fills the port list, puts placeholder texts in
 * the value boxes, creates the no-unit hint and registers its window with the engine. Replies come
 * back through OnEngineMessage, which first lets OnFindingMessage take those about where and how a
 * unit answered. The rename and clock requests copy their text into member buffers before posting,
 * since the engine reads them later. Choosing TCP/IP opens the connection dialog instead of
 * posting a link type.
 */
#include "ui/setup/SetupSub1.h"

#include <algorithm>

#include "gui/NewWizDialog.h"
#include "msg/MessageBox.h"
#include "msg/Messages.h"
#include "ui/common/SupportLogMenu.h"
#include "ui/common/UnitText.h"
#include "ui/setup/ClockText.h"
#include "ui/setup/SetupMain.h"
#include "ui/setup/UnitNameText.h"

namespace cv::gui {
namespace {

using P = CSetupSub1;

// Labels of the value boxes end just left of the boxes.
constexpr ControlSpec kControls[] = {
    {P::kTitleId, Ctl::kTitle, QT_TRANSLATE_NOOP("Window", "Step1 : Cable Connection"), 7, 6, 246, 21},
    {0, Ctl::kGroup, QT_TRANSLATE_NOOP("Window", "Connection Port"), 51, 16, 207, 34},
    {0, Ctl::kLabel, QT_TRANSLATE_NOOP("Window", "Port:"), 67, 33, 0, 0, P::kPortId},
    {P::kPortId, Ctl::kCombo, "", 91, 31, 68, 13},
    {P::kReconnectId, Ctl::kButton, QT_TRANSLATE_NOOP("Window", "Reconnect (TCP/IP)"), 167, 30, 85, 14},
    {0, Ctl::kLabel, QT_TRANSLATE_NOOP("Window", "Note : Choose connection port first"), 51, 50, 0, 0},
    {0, Ctl::kGroup, QT_TRANSLATE_NOOP("Window", "Connected Devices"), 51, 64, 206, 103},
    {0, Ctl::kLabelRight, QT_TRANSLATE_NOOP("Window", "Device Name:"), 54, 78, 72, 10, P::kDeviceNameId},
    {P::kDeviceNameId, Ctl::kUserEdit, "", 128, 76, 106, 12},
    {0, Ctl::kLabelRight, QT_TRANSLATE_NOOP("Window", "Bootloader Version:"), 54, 93, 72, 10, P::kBootloaderId},
    {P::kBootloaderId, Ctl::kUserEdit, "", 128, 91, 37, 12},
    {0, Ctl::kLabelRight, QT_TRANSLATE_NOOP("Window", "Firmware Version:"), 54, 108, 72, 10, P::kFirmwareId},
    {P::kFirmwareId, Ctl::kUserEdit, "", 128, 106, 37, 12},
    {0, Ctl::kLabelRight, QT_TRANSLATE_NOOP("Window", "FPGA Version : "), 54, 123, 72, 10, P::kFpgaId},
    {P::kFpgaId, Ctl::kUserEdit, "", 128, 121, 36, 12},
    {0, Ctl::kLabelRight, QT_TRANSLATE_NOOP("Window", "Released Date:"), 54, 138, 72, 10, P::kReleaseDateId},
    {P::kReleaseDateId, Ctl::kUserEdit, "", 128, 136, 45, 12},
    {P::kUpdateId, Ctl::kButton, QT_TRANSLATE_NOOP("Window", "Update"), 210, 134, 40, 14},
    {0, Ctl::kLabelRight, QT_TRANSLATE_NOOP("Window", "Unit Time/Date :"), 54, 153, 72, 10, P::kClockId},
    {P::kClockId, Ctl::kUserEdit, "", 128, 151, 123, 12},
    {0, Ctl::kGroup, QT_TRANSLATE_NOOP("Window", "Change Unit Name (Max 16 Chars)"), 51, 180, 207, 34},
    {P::kNewNameId, Ctl::kEdit, "", 64, 193, 87, 14},
    {P::kApplyId, Ctl::kButton, QT_TRANSLATE_NOOP("Window", "Apply"), 161, 194, 40, 14},
    // Beside the version boxes: where and how the unit answered; while none answers, the doctor's
    // hint in the same place (a page shows one or the other).
    {P::kPlaceId, Ctl::kStatus, "", 168, 91, 86, 27},
    {P::kModeId, Ctl::kStatus, "", 168, 121, 86, 9},
    {P::kHintId, Ctl::kStatus, "", 168, 91, 86, 40},
    {P::kDetailsId, Ctl::kButton, QT_TRANSLATE_NOOP("Window", "Details..."), 260, 91, 50, 14},
};
// The page's size; the Details button at x 260 needs the width of 314.
constexpr DialogTemplate kTemplate{P::kTemplateId, "", 314, 220, kControls};

// Positions in the port list, added in this order in OnInitDialog; the USB position is also what
// OnPortChosen posts as the link type.
constexpr int kUsb = 0;
constexpr int kTcpIp = 1;

}  // namespace

const DialogTemplate& CSetupSub1::Template() { return kTemplate; }

CSetupSub1::Ui CSetupSub1::Bind(const CControlMap& map) {
  // Braced initialisation fills Ui in declaration order, so this list must follow the struct's
  // field order; two swapped lookups of the same widget type would compile and bind the wrong
  // boxes.
  return {map.Bind<QLabel>(kTitleId),         map.Bind<QComboBox>(kPortId),      map.Bind<QPushButton>(kReconnectId),
          map.Bind<QLineEdit>(kDeviceNameId), map.Bind<QLineEdit>(kBootloaderId), map.Bind<QLineEdit>(kFirmwareId),
          map.Bind<QLineEdit>(kFpgaId),       map.Bind<QLineEdit>(kReleaseDateId), map.Bind<QPushButton>(kUpdateId),
          map.Bind<QLineEdit>(kClockId),      map.Bind<QLineEdit>(kNewNameId),    map.Bind<QPushButton>(kApplyId)};
}

CSetupSub1::CSetupSub1(CGuiContext& context)
    : CNewWizPage(kTemplate), m_context(context), m_clock([] { return QDateTime::currentDateTime(); }) {}

void CSetupSub1::OnInitDialog() {
  // Returns null when the frame is not a CSetupMain, so the menu can have no log behind it.
  AddSupportLogMenu(this, [this]() -> CSupportLog* {
    auto* frame = qobject_cast<CSetupMain*>(Frame());
    return frame ? &frame->SupportLog() : nullptr;
  });
  // A title is read from its top: the group box below starts where a centred title would be.
  m_ui.title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_ui.port->addItem(tr("USB"));
  m_ui.port->addItem(tr("TCP/IP"));
  // Selected before the connection below is made, so the starting USB choice does not call
  // OnPortChosen.
  m_ui.port->setCurrentIndex(kUsb);
  connect(m_ui.port, &QComboBox::currentIndexChanged, this, [this](int index) { OnPortChosen(index); });
  connect(m_ui.reconnect, &QPushButton::clicked, this, [this] {
    // Reconnect does nothing while USB is chosen.
    if (m_ui.port->currentIndex() == kTcpIp) OpenTcpIpDialog();
  });
  connect(m_ui.apply, &QPushButton::clicked, this, [this] { OnApply(); });
  connect(m_ui.update, &QPushButton::clicked, this, [this] { OnUpdate(); });

  ShowText(*m_ui.deviceName, tr("DEVICE NOT DETECTED"));
  for (QLineEdit* box : {m_ui.bootloader, m_ui.firmware, m_ui.fpga, m_ui.releaseDate}) ShowText(*box, tr("NONE"));
  ShowText(*m_ui.clock, {});
  m_ui.newName->clear();
  // Typing stops at kUnitNameLength characters, the size the rename buffer holds before its final
  // zero.
  m_ui.newName->setMaxLength(static_cast<int>(kUnitNameLength));
  m_ui.newName->setAccessibleName(tr("New unit name"));

  m_finding.place->setWordWrap(true);
  m_finding.place->setAccessibleName(tr("Unit location"));
  m_finding.mode->setAccessibleName(tr("Unit mode"));
  // m_hint stays null until here, yet OnPortChosen and OnFindingMessage use it, so both depend on
  // this step having run.
  m_hint = new CNoUnitHint(this, m_finding.hint, m_finding.details, m_context.ports);
  // Registration is posted last, once every box has its text and the hint exists.
  Post(UM_REG_UNIT_PAGE, Window());
}

void CSetupSub1::OnPortChosen(int index) {
  // The hint is about the serial scan the user has just left or restarted.
  m_hint->Clear();
  // Choosing TCP/IP opens the dialog with its last flag true, while Reconnect opens it with false;
  // choosing USB posts link type 0.
  if (index == kTcpIp) {
    m_tcpDialog.Open(m_context, Frame()->EngineWindow(), Window(), *this, true, true);
    return;
  }
  Post(UM_SET_LINK_TYPE, static_cast<WParam>(index));
}

void CSetupSub1::OpenTcpIpDialog() { m_tcpDialog.Open(m_context, Frame()->EngineWindow(), Window(), *this, true, false); }

void CSetupSub1::OnApply() {
  // Cut to at most kUnitNameLength characters before the check and the copy.
  const QString name = m_ui.newName->text().left(static_cast<qsizetype>(kUnitNameLength));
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
  // The copy stops at 49 characters, so the zeroed last byte always ends the text.
  std::fill(std::begin(m_clockText), std::end(m_clockText), '\0');
  text.copy(m_clockText, sizeof m_clockText - 1);
  Post(UM_SET_CLOCK, PassBuffer(m_clockText));
}

// Returns true when the message is fully handled; UM_LINK_LOST returns false so that
// OnEngineMessage also marks the boxes as lost.
bool CSetupSub1::OnFindingMessage(const Message& msg) {
  switch (msg.id) {
    case UM_UNIT_PLACE:
      // A unit has answered, so the hint about a failed scan no longer applies.
      m_hint->Clear();
      m_finding.place->SetText(PlaceText(ReplyText(msg.wParam)));
      m_finding.place->show();
      return true;
    case UM_UNIT_MODE:
      // A nonzero flag means the unit is in its boot loader; zero clears the line.
      m_finding.mode->SetText(msg.wParam != 0 ? tr("Boot loader running") : QString());
      return true;
    case UM_NO_UNIT_ANSWERS:
      // The hint uses the same place as the location line, so the location is hidden before the
      // hint looks for causes.
      m_finding.place->hide();
      m_finding.mode->SetText(QString());
      m_hint->Look();
      return true;
    case UM_LINK_LOST:
      m_finding.place->SetText(QString());
      m_finding.mode->SetText(QString());
      return false;
    default:
      return false;
  }
}

void CSetupSub1::OnEngineMessage(const Message& msg) {
  if (OnFindingMessage(msg)) return;
  // Only the engine's text notifications carry a text; the page's own requests pass by here too.
  const auto text = [&msg] { return ReplyText(msg.wParam); };
  switch (msg.id) {
    case UM_DEVICE_NAME:
      // Shown with the unit name, which the engine reads next.
      m_deviceName = text();
      break;
    case UM_UNIT_NAME: {
      m_unitName = text();
      // The boxes show the untrimmed name, with the unit's padding, after a colon.
      ShowNames();
      // The unit pads its name with spaces; the box offers the name itself for editing.
      QString name = FromUnit(m_unitName);
      while (name.endsWith(QLatin1Char(' '))) name.chop(1);
      m_ui.newName->setText(name);
      break;
    }
    case UM_BOOTLOADER_VERSION: ShowText(*m_ui.bootloader, VersionText(text())); break;
    case UM_FIRMWARE_VERSION: ShowText(*m_ui.firmware, VersionText(text())); break;
    case UM_FPGA_VERSION: ShowText(*m_ui.fpga, VersionText(text())); break;
    case UM_RELEASE_DATE: ShowText(*m_ui.releaseDate, FromUnit(text())); break;
    case UM_CLOCK_VALUE: ShowText(*m_ui.clock, FromUnit(text())); break;
    case UM_LINK_LOST:
      // The boot loader version and the clock keep their last texts.
      ShowText(*m_ui.deviceName, tr("DISCONNECTED"));
      ShowText(*m_ui.firmware, tr("LOST"));
      ShowText(*m_ui.fpga, tr("LOST"));
      ShowText(*m_ui.releaseDate, tr("SIGNAL"));
      break;
    default:
      break;
  }
}

void CSetupSub1::ShowNames() const {
  // The device name and the unit name as received, joined by a colon.
  ShowText(*m_ui.deviceName, FromUnit(m_deviceName) + QLatin1Char(':') + FromUnit(m_unitName));
}

void CSetupSub1::ShowText(QLineEdit& box, const QString& text) {
  box.setText(text);
  // Puts the cursor at the start, so a text longer than its box shows its beginning.
  box.setCursorPosition(0);
}

}  // namespace cv::gui
