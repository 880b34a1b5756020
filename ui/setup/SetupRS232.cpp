/*
 * Builds the RS232/IR settings tab from a static control table, binds its widgets by id and turns
 * engine messages into list selections, enabled buttons and check marks. On init the tab registers
 * its window with the engine, fills the five line-setting lists and disables all three buttons.
 * The device name then chooses the control-mode entries and whether the IR row is shown. Each
 * value reply selects a list entry and enables the button that writes that setting, so a button
 * works only after its setting has been read. Writes go back as posted requests: the control mode,
 * the IR mode, or the five line settings together in one buffer the tab keeps.
 */
#include "ui/setup/SetupRS232.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>

#include "msg/MessageBox.h"
#include "msg/Messages.h"
#include "ui/setup/Rs232Modes.h"

namespace cv::gui {
namespace {

using T = CSetupRS232;
// One image path serves all five check marks beside the line lists.
constexpr const char* kCheck = ":/art/check.svg";

// Each entry gives an id (0 where no code looks the control up), a kind, a text and x, y, width
// and height; a label's trailing id is the control it labels. The five line rows follow the order
// of kLineIds, so row i, its list and its check share index i.
constexpr ControlSpec kControls[] = {
    {0, Ctl::kGroup, QT_TRANSLATE_NOOP("Window", "  Main RS232 Setting  "), 28, 6, 224, 146},
    {0, Ctl::kLabel, QT_TRANSLATE_NOOP("Window", "RS232 Control Mode : "), 38, 23, 0, 0, T::kControlModeId},
    {T::kControlModeId, Ctl::kCombo, "", 120, 21, 87, 13},
    {T::kSetControlModeId, Ctl::kButton, QT_TRANSLATE_NOOP("Window", "Set"), 213, 21, 28, 13},
    {0, Ctl::kGroup, QT_TRANSLATE_NOOP("Window", "RS232 Properties"), 40, 40, 147, 94},
    {0, Ctl::kLabel, QT_TRANSLATE_NOOP("Window", "Baud Rate : "), 50, 56, 0, 0, T::kLineIds[0]},
    {T::kLineIds[0], Ctl::kCombo, "", 106, 54, 51, 13},
    {T::kCheckIds[0], Ctl::kPicture, kCheck, 161, 54, 16, 13},
    {0, Ctl::kLabel, QT_TRANSLATE_NOOP("Window", "Data : "), 50, 72, 0, 0, T::kLineIds[1]},
    {T::kLineIds[1], Ctl::kCombo, "", 106, 70, 51, 13},
    {T::kCheckIds[1], Ctl::kPicture, kCheck, 161, 70, 16, 13},
    {0, Ctl::kLabel, QT_TRANSLATE_NOOP("Window", "Parity : "), 50, 88, 0, 0, T::kLineIds[2]},
    {T::kLineIds[2], Ctl::kCombo, "", 106, 86, 51, 13},
    {T::kCheckIds[2], Ctl::kPicture, kCheck, 161, 86, 16, 13},
    {0, Ctl::kLabel, QT_TRANSLATE_NOOP("Window", "Stop : "), 50, 104, 0, 0, T::kLineIds[3]},
    {T::kLineIds[3], Ctl::kCombo, "", 106, 102, 51, 13},
    {T::kCheckIds[3], Ctl::kPicture, kCheck, 161, 102, 16, 13},
    {0, Ctl::kLabel, QT_TRANSLATE_NOOP("Window", "Flow Control : "), 50, 120, 0, 0, T::kLineIds[4]},
    {T::kLineIds[4], Ctl::kCombo, "", 106, 118, 51, 13},
    {T::kCheckIds[4], Ctl::kPicture, kCheck, 161, 118, 16, 13},
    {T::kApplyId, Ctl::kButton, QT_TRANSLATE_NOOP("Window", "Apply"), 195, 118, 50, 14},
    {T::kIrGroupId, Ctl::kGroup, QT_TRANSLATE_NOOP("Window", "  Serial IR Setting  "), 28, 158, 224, 34},
    {T::kIrLabelId, Ctl::kLabel, QT_TRANSLATE_NOOP("Window", "IR Control Mode : "), 38, 175, 0, 0, T::kIrModeId},
    {T::kIrModeId, Ctl::kCombo, "", 120, 173, 87, 13},
    {T::kSetIrModeId, Ctl::kButton, QT_TRANSLATE_NOOP("Window", "Set"), 213, 173, 28, 13},
};
// The tab's own size; the controls above must fit inside 280 by 200.
constexpr DialogTemplate kTemplate{T::kTemplateId, "", 280, 200, kControls};

// Only marked for translation here; Fill and OnInitDialog translate it when they show it.
constexpr const char* kNone = QT_TRANSLATE_NOOP("CSetupRS232", "None");

// Fills a list that shows "None" until a value selects one of its entries.
void Fill(QComboBox* list, std::span<const char* const> entries) {
  // Clearing first means a second device name refills the list instead of appending to it.
  list->clear();
  for (const char* entry : entries) list->addItem(QCoreApplication::translate("CSetupRS232", entry));
  // With the index at -1 the placeholder is what the closed list shows, so "None" stands until a
  // reply selects an entry.
  list->setPlaceholderText(QCoreApplication::translate("CSetupRS232", kNone));
  list->setCurrentIndex(-1);
}

// Selects the entry at a position read from the unit; a position without an entry leaves the
// list with no selection and an empty field.
void Select(QComboBox* list, int position) {
  // A position outside the entries (say 7 in a five-entry list) also clears the placeholder, so an
  // unusable reply shows an empty field rather than "None", which means not yet read.
  if (position >= 0 && position < list->count()) {
    list->setCurrentIndex(position);
  } else {
    list->setPlaceholderText(QString());
    list->setCurrentIndex(-1);
  }
}

// Going through std::intptr_t keeps a negative value negative, so it fails Select's range check
// instead of becoming a large position.
int ValueOf(const Message& msg) { return static_cast<int>(static_cast<std::intptr_t>(msg.wParam)); }

}  // namespace

const DialogTemplate& CSetupRS232::Template() { return kTemplate; }

// The i-th list and check are looked up with kLineIds[i] and kCheckIds[i], keeping the shared
// indexing of the table.
CSetupRS232::Ui CSetupRS232::Bind(const CControlMap& map) {
  Ui ui{};
  ui.controlMode = map.Bind<QComboBox>(kControlModeId);
  ui.setControlMode = map.Bind<QPushButton>(kSetControlModeId);
  for (std::size_t i = 0; i < ui.lines.size(); ++i) {
    ui.lines[i] = map.Bind<QComboBox>(kLineIds[i]);
    ui.checks[i] = map.Bind<QLabel>(kCheckIds[i]);
  }
  ui.apply = map.Bind<QPushButton>(kApplyId);
  ui.irGroup = map.Bind<QGroupBox>(kIrGroupId);
  ui.irLabel = map.Bind<QLabel>(kIrLabelId);
  ui.irMode = map.Bind<QComboBox>(kIrModeId);
  ui.setIrMode = map.Bind<QPushButton>(kSetIrModeId);
  return ui;
}

CSetupRS232::CSetupRS232(CGuiContext& context) : CSetupTab(kTemplate, context) {}

// The control-mode and IR lists get their entries only when the device name arrives, so here they
// get just the placeholder.
void CSetupRS232::OnInitDialog() {
  Post(UM_REG_RS232_TAB, Window());
  Fill(m_ui.lines[0], BaudRates());
  Fill(m_ui.lines[1], DataBits());
  Fill(m_ui.lines[2], Parities());
  Fill(m_ui.lines[3], StopBits());
  Fill(m_ui.lines[4], FlowControls());
  m_ui.controlMode->setPlaceholderText(tr(kNone));
  m_ui.irMode->setPlaceholderText(tr(kNone));
  HideChecks();
  EnableButtons(false);

  // Two buttons read "Set"; their names say which setting each one writes.
  m_ui.setControlMode->setAccessibleName(tr("Set RS232 Control Mode"));
  m_ui.setIrMode->setAccessibleName(tr("Set IR Control Mode"));
  // Ordered like the line lists: baud, data, parity, stop, flow.
  const QString checkNames[5] = {tr("Baud Rate written"), tr("Data written"), tr("Parity written"),
                                 tr("Stop written"), tr("Flow Control written")};
  for (std::size_t i = 0; i < m_ui.checks.size(); ++i) m_ui.checks[i]->setAccessibleName(checkNames[i]);

  // activated is emitted only for a user's choice, not for setCurrentIndex; that is why the RC
  // reply runs the step itself.
  connect(m_ui.controlMode, &QComboBox::activated, this, [this] { RunControlModeStep(); });
  connect(m_ui.setControlMode, &QPushButton::clicked, this, [this] { OnSetControlMode(); });
  connect(m_ui.setIrMode, &QPushButton::clicked, this, [this] { OnSetIrMode(); });
  connect(m_ui.apply, &QPushButton::clicked, this, [this] { OnApply(); });
}

// Value replies enable the button for their setting; saved replies show the matching check mark.
void CSetupRS232::OnEngineMessage(const Message& msg) {
  switch (msg.id) {
    case UM_RS232_DEVICE_NAME: OnDeviceName(ReplyText(msg.wParam)); break;
    case UM_RS232_TAB_SELECTED:
      // The engine reads RC, R1..R5 and IC now; the buttons wait for their values. The check
      // marks keep showing what was last written.
      EnableButtons(false);
      break;
    case UM_RC_VALUE:
      // The unit's RC value becomes a list position through a model-dependent mapping, and
      // OnSetControlMode maps it back with RcFromPosition.
      Select(m_ui.controlMode, PositionFromRc(m_cv3100, ValueOf(msg)));
      m_ui.setControlMode->setEnabled(true);
      RunControlModeStep();
      break;
    case UM_R1_VALUE: case UM_R2_VALUE: case UM_R3_VALUE: case UM_R4_VALUE:
      // The list index is the distance from UM_R1_VALUE, so R1 lands in the baud list and R4 in
      // the stop list.
      Select(m_ui.lines[msg.id - UM_R1_VALUE], ValueOf(msg));
      break;
    case UM_R5_VALUE:
      Select(m_ui.lines[4], ValueOf(msg));
      // Apply is enabled only after R5, the last of the five line values.
      m_ui.apply->setEnabled(true);
      break;
    case UM_IC_VALUE:
      Select(m_ui.irMode, ValueOf(msg));
      m_ui.setIrMode->setEnabled(true);
      break;
    case UM_R1_SAVED: case UM_R2_SAVED: case UM_R3_SAVED: case UM_R4_SAVED: case UM_R5_SAVED:
      // Same indexing as the value replies: R1's acknowledgement shows the baud check. Apply
      // returns with R5's, because OnApply disables it.
      m_ui.checks[msg.id - UM_R1_SAVED]->show();
      if (msg.id == UM_R5_SAVED) m_ui.apply->setEnabled(true);
      break;
    default:
      break;
  }
}

// The IR group, label, list and button are shown only when the unit is not a CV3100, and only then
// is the IR list filled.
void CSetupRS232::OnDeviceName(std::string_view name) {
  m_deviceName = name;
  m_cv3100 = IsCv3100(m_deviceName);
  Fill(m_ui.controlMode, Rs232ControlModes(m_cv3100));
  const bool ir = !m_cv3100;
  for (QWidget* control : {static_cast<QWidget*>(m_ui.irMode), static_cast<QWidget*>(m_ui.setIrMode), m_ui.irGroup,
                           m_ui.irLabel}) {
    control->setVisible(ir);
  }
  if (ir) Fill(m_ui.irMode, IrControlModes());
}

void CSetupRS232::RunControlModeStep() {
  // A position of -1 (no mode selected) is passed on too; the baud list and the other four are
  // enabled separately.
  const LineListsEnabled lists = LineListsFor(m_cv3100, m_ui.controlMode->currentIndex());
  m_ui.lines[0]->setEnabled(lists.baud);
  for (std::size_t i = 1; i < m_ui.lines.size(); ++i) m_ui.lines[i]->setEnabled(lists.others);
}

void CSetupRS232::OnSetControlMode() {
  const int position = m_ui.controlMode->currentIndex();
  // Nothing is posted while the list shows no selection.
  if (position < 0) {
    ShowMessageBox("The RS232 control mode was not sent: choose a mode in the list first.");
    return;
  }
  Post(UM_SAVE_RC, static_cast<WParam>(RcFromPosition(m_cv3100, position)));
}

void CSetupRS232::OnSetIrMode() {
  const int position = m_ui.irMode->currentIndex();
  if (position < 0) {
    ShowMessageBox("The IR control mode was not sent: choose a mode in the list first.");
    return;
  }
  // Unlike the RC mode, the IR list position is sent as the value itself, matching how its reply
  // is selected with no mapping.
  Post(UM_SAVE_IC, static_cast<WParam>(position));
}

void CSetupRS232::OnApply() {
  // In a control mode that does not use the line settings, Apply does nothing, with no message.
  if (!LineSettingsAllowed(m_cv3100, m_ui.controlMode->currentIndex())) return;
  for (const QComboBox* list : m_ui.lines) {
    if (list->currentIndex() < 0) {
      ShowMessageBox("The RS232 properties were not sent: choose an entry in each of the five lists first.");
      return;
    }
  }
  // Apply stays disabled and all checks hidden until the acknowledgements arrive, so each check
  // shown afterwards belongs to this write.
  m_ui.apply->setEnabled(false);
  HideChecks();
  for (std::size_t i = 0; i < kRs232PropertyCount; ++i) {
    // Each list's position goes to the engine as a byte, in the member buffer the engine reads
    // after Post returns.
    m_lineSettings[i] = static_cast<std::uint8_t>(m_ui.lines[i]->currentIndex());
  }
  Post(UM_SAVE_RS232_PROPS, PassBuffer(m_lineSettings));
}

void CSetupRS232::EnableButtons(bool enable) const {
  // A const method can still change the widgets, since only the pointers in m_ui are const.
  for (QPushButton* button : {m_ui.setControlMode, m_ui.setIrMode, m_ui.apply}) button->setEnabled(enable);
}

void CSetupRS232::HideChecks() const {
  for (QWidget* check : m_ui.checks) check->hide();
}

}  // namespace cv::gui
