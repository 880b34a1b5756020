#include "ui/setup/SetupRS232.h"

#include <QComboBox>
#include <QPushButton>

#include "msg/MessageBox.h"
#include "msg/Messages.h"
#include "ui/setup/Rs232Modes.h"

namespace cv::gui {
namespace {

using T = CSetupRS232;
constexpr const char* kCheck = ":/art/check.svg";

constexpr ControlSpec kControls[] = {
    {0, Ctl::kGroup, "  Main RS232 Setting  ", 28, 6, 224, 146},
    {0, Ctl::kLabel, "RS232 Control Mode : ", 38, 23, 0, 0, T::kControlModeId},
    {T::kControlModeId, Ctl::kCombo, "", 120, 21, 87, 13},
    {T::kSetControlModeId, Ctl::kButton, "Set", 213, 21, 28, 13},
    {0, Ctl::kGroup, "RS232 Properties", 40, 40, 147, 94},
    {0, Ctl::kLabel, "Baud Rate : ", 50, 56, 0, 0, T::kLineIds[0]},
    {T::kLineIds[0], Ctl::kCombo, "", 106, 54, 51, 13},
    {T::kCheckIds[0], Ctl::kPicture, kCheck, 161, 54, 16, 13},
    {0, Ctl::kLabel, "Data : ", 50, 72, 0, 0, T::kLineIds[1]},
    {T::kLineIds[1], Ctl::kCombo, "", 106, 70, 51, 13},
    {T::kCheckIds[1], Ctl::kPicture, kCheck, 161, 70, 16, 13},
    {0, Ctl::kLabel, "Parity : ", 50, 88, 0, 0, T::kLineIds[2]},
    {T::kLineIds[2], Ctl::kCombo, "", 106, 86, 51, 13},
    {T::kCheckIds[2], Ctl::kPicture, kCheck, 161, 86, 16, 13},
    {0, Ctl::kLabel, "Stop : ", 50, 104, 0, 0, T::kLineIds[3]},
    {T::kLineIds[3], Ctl::kCombo, "", 106, 102, 51, 13},
    {T::kCheckIds[3], Ctl::kPicture, kCheck, 161, 102, 16, 13},
    {0, Ctl::kLabel, "Flow Control : ", 50, 120, 0, 0, T::kLineIds[4]},
    {T::kLineIds[4], Ctl::kCombo, "", 106, 118, 51, 13},
    {T::kCheckIds[4], Ctl::kPicture, kCheck, 161, 118, 16, 13},
    {T::kApplyId, Ctl::kButton, "Apply", 195, 118, 50, 14},
    {T::kIrGroupId, Ctl::kGroup, "  Serial IR Setting  ", 28, 158, 224, 34},
    {T::kIrLabelId, Ctl::kLabel, "IR Control Mode : ", 38, 175, 0, 0, T::kIrModeId},
    {T::kIrModeId, Ctl::kCombo, "", 120, 173, 87, 13},
    {T::kSetIrModeId, Ctl::kButton, "Set", 213, 173, 28, 13},
};
constexpr DialogTemplate kTemplate{T::kTemplateId, "", 280, 200, kControls};

constexpr const char* kNone = "None";

// Fills a list that shows "None" until a value selects one of its entries.
void Fill(QComboBox* list, std::span<const char* const> entries) {
  list->clear();
  for (const char* entry : entries) list->addItem(QString::fromUtf8(entry));
  list->setPlaceholderText(QString::fromUtf8(kNone));
  list->setCurrentIndex(-1);
}

// Selects the entry at a position read from the unit; a position without an entry leaves the
// list with no selection and an empty field.
void Select(QComboBox* list, int position) {
  if (position >= 0 && position < list->count()) {
    list->setCurrentIndex(position);
  } else {
    list->setPlaceholderText(QString());
    list->setCurrentIndex(-1);
  }
}

int ValueOf(const Message& msg) { return static_cast<int>(static_cast<std::intptr_t>(msg.wParam)); }

}  // namespace

CSetupRS232::CSetupRS232(CGuiContext& context) : CSetupTab(kTemplate, context) {}

void CSetupRS232::OnInitDialog() {
  Post(UM_REG_RS232_TAB, Window());
  Fill(List(kLineIds[0]), BaudRates());
  Fill(List(kLineIds[1]), DataBits());
  Fill(List(kLineIds[2]), Parities());
  Fill(List(kLineIds[3]), StopBits());
  Fill(List(kLineIds[4]), FlowControls());
  List(kControlModeId)->setPlaceholderText(QString::fromUtf8(kNone));
  List(kIrModeId)->setPlaceholderText(QString::fromUtf8(kNone));
  HideChecks();
  for (int id : {kSetControlModeId, kSetIrModeId, kApplyId}) Enable(id, false);

  // Two buttons read "Set"; their names say which setting each one writes.
  Controls().Widget(kSetControlModeId)->setAccessibleName(QStringLiteral("Set RS232 Control Mode"));
  Controls().Widget(kSetIrModeId)->setAccessibleName(QStringLiteral("Set IR Control Mode"));
  const char* checkNames[5] = {"Baud Rate written", "Data written", "Parity written", "Stop written",
                               "Flow Control written"};
  for (int i = 0; i < 5; ++i) Controls().Widget(kCheckIds[i])->setAccessibleName(QString::fromUtf8(checkNames[i]));

  connect(List(kControlModeId), &QComboBox::activated, this, [this] { RunControlModeStep(); });
  connect(Ctl<QPushButton>(kSetControlModeId), &QPushButton::clicked, this, [this] { OnSetControlMode(); });
  connect(Ctl<QPushButton>(kSetIrModeId), &QPushButton::clicked, this, [this] { OnSetIrMode(); });
  connect(Ctl<QPushButton>(kApplyId), &QPushButton::clicked, this, [this] { OnApply(); });
}

void CSetupRS232::OnEngineMessage(const Message& msg) {
  switch (msg.id) {
    case UM_RS232_DEVICE_NAME: OnDeviceName(ReplyText(msg.wParam)); break;
    case UM_RS232_TAB_SELECTED:
      // The engine reads RC, R1..R5 and IC now; the buttons wait for their values. The check
      // marks keep showing what was last written.
      for (int id : {kSetControlModeId, kSetIrModeId, kApplyId}) Enable(id, false);
      break;
    case UM_RC_VALUE:
      Select(List(kControlModeId), PositionFromRc(m_cv3100, ValueOf(msg)));
      Enable(kSetControlModeId, true);
      RunControlModeStep();
      break;
    case UM_R1_VALUE: case UM_R2_VALUE: case UM_R3_VALUE: case UM_R4_VALUE:
      Select(List(kLineIds[msg.id - UM_R1_VALUE]), ValueOf(msg));
      break;
    case UM_R5_VALUE:
      Select(List(kLineIds[4]), ValueOf(msg));
      Enable(kApplyId, true);
      break;
    case UM_IC_VALUE:
      Select(List(kIrModeId), ValueOf(msg));
      Enable(kSetIrModeId, true);
      break;
    case UM_R1_SAVED: case UM_R2_SAVED: case UM_R3_SAVED: case UM_R4_SAVED: case UM_R5_SAVED:
      Controls().Widget(kCheckIds[msg.id - UM_R1_SAVED])->show();
      if (msg.id == UM_R5_SAVED) Enable(kApplyId, true);
      break;
    default:
      break;
  }
}

void CSetupRS232::OnDeviceName(std::string_view name) {
  m_deviceName = name;
  m_cv3100 = IsCv3100(m_deviceName);
  Fill(List(kControlModeId), Rs232ControlModes(m_cv3100));
  const bool ir = !m_cv3100;
  for (int id : {kIrModeId, kSetIrModeId, kIrGroupId, kIrLabelId}) Controls().Widget(id)->setVisible(ir);
  if (ir) Fill(List(kIrModeId), IrControlModes());
}

void CSetupRS232::RunControlModeStep() {
  const LineListsEnabled lists = LineListsFor(m_cv3100, List(kControlModeId)->currentIndex());
  Enable(kLineIds[0], lists.baud);
  for (int i = 1; i < 5; ++i) Enable(kLineIds[i], lists.others);
}

void CSetupRS232::OnSetControlMode() {
  const int position = List(kControlModeId)->currentIndex();
  if (position < 0) {
    ShowMessageBox("The RS232 control mode was not sent: choose a mode in the list first.");
    return;
  }
  Post(UM_SAVE_RC, static_cast<WParam>(RcFromPosition(m_cv3100, position)));
}

void CSetupRS232::OnSetIrMode() {
  const int position = List(kIrModeId)->currentIndex();
  if (position < 0) {
    ShowMessageBox("The IR control mode was not sent: choose a mode in the list first.");
    return;
  }
  Post(UM_SAVE_IC, static_cast<WParam>(position));
}

void CSetupRS232::OnApply() {
  if (!LineSettingsAllowed(m_cv3100, List(kControlModeId)->currentIndex())) return;
  for (int id : kLineIds) {
    if (List(id)->currentIndex() < 0) {
      ShowMessageBox("The RS232 properties were not sent: choose an entry in each of the five lists first.");
      return;
    }
  }
  Enable(kApplyId, false);
  HideChecks();
  for (std::size_t i = 0; i < kRs232PropertyCount; ++i) {
    m_lineSettings[i] = static_cast<std::uint8_t>(List(kLineIds[i])->currentIndex());
  }
  Post(UM_SAVE_RS232_PROPS, PassBuffer(m_lineSettings));
}

QComboBox* CSetupRS232::List(int id) const { return Ctl<QComboBox>(id); }

void CSetupRS232::Enable(int id, bool enable) const {
  if (QWidget* control = Controls().Widget(id)) control->setEnabled(enable);
}

void CSetupRS232::HideChecks() const {
  for (int id : kCheckIds) Controls().Widget(id)->hide();
}

}  // namespace cv::gui
