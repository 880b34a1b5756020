/*
 * Builds the Status tab's layout in code, binds its boxes and fills them from engine replies. The
 * layout is made once on first use: eight port rows kRowPitch apart, and relay and IR sensor rows
 * on the right that reuse the top three row positions. On init the tab registers its window and
 * gives every box a default text. The device name then hides what a CV3100 lacks. Each tab
 * selection greys all boxes, and each value reply writes one box and enables it again.
 */
#include "ui/setup/SetupStatus.h"

#include <QLabel>
#include <vector>

#include "msg/Messages.h"
#include "protocol/Catalogue.h"
#include "ui/common/UnitText.h"
#include "ui/setup/IoRowTexts.h"

namespace cv::gui {
namespace {

using S = CSetupStatus;

// Row i starts at 26 + 20 * i: row index 7 (port 8) is at 166, and its label 2 lower at 168.
constexpr int kFirstRowTop = 26;
constexpr int kRowPitch = 20;
constexpr int kPortLabelX = 14;
constexpr int kPortBoxX = 44;
constexpr int kPortBoxW = 100;
constexpr int kRightLabelX = 162;
constexpr int kRightBoxX = 206;
constexpr int kRightBoxW = 40;

// Only the labels of ports 7 and 8 get ids, because ShowModel hides those two; the other port
// labels need no lookup.
constexpr int kPortLabelIds[8] = {0, 0, 0, 0, 0, 0, S::kPort7LabelId, S::kPort8LabelId};

std::vector<ControlSpec> MakeControls() {
  std::vector<ControlSpec> c;
  c.push_back({0, Ctl::kLabelCenter, QT_TRANSLATE_NOOP("Window", "I/O Port Mode"), kPortBoxX, 10, kPortBoxW, 8});
  for (int i = 0; i < 8; ++i) {
    const int top = kFirstRowTop + i * kRowPitch;
    // Each label carries the id of the port box beside it.
    c.push_back({kPortLabelIds[i], Ctl::kLabel, kIoRowLabels[i], kPortLabelX, top + 2, 28, 8, S::kPortIds[i]});
    c.push_back({S::kPortIds[i], Ctl::kUserEdit, "", kPortBoxX, top, kPortBoxW, 12});
  }
  // The right column reuses the first three row positions for relay 1, relay 2 and the IR sensor.
  c.push_back({0, Ctl::kLabelCenter, QT_TRANSLATE_NOOP("Window", "On / Off"), kRightBoxX, 10, kRightBoxW, 8});
  c.push_back({0, Ctl::kLabel, QT_TRANSLATE_NOOP("Window", "Relay1 : "), kRightLabelX, kFirstRowTop + 2, 42, 8, S::kRelay1Id});
  c.push_back({S::kRelay1Id, Ctl::kUserEdit, "", kRightBoxX, kFirstRowTop, kRightBoxW, 12});
  c.push_back({S::kRelay2LabelId, Ctl::kLabel, QT_TRANSLATE_NOOP("Window", "Relay2 : "), kRightLabelX, kFirstRowTop + kRowPitch + 2, 42, 8,
               S::kRelay2Id});
  c.push_back({S::kRelay2Id, Ctl::kUserEdit, "", kRightBoxX, kFirstRowTop + kRowPitch, kRightBoxW, 12});
  c.push_back({S::kIrSensorLabelId, Ctl::kLabel, QT_TRANSLATE_NOOP("Window", "IR Sensor : "), kRightLabelX, kFirstRowTop + 2 * kRowPitch + 2,
               42, 8, S::kIrSensorId});
  c.push_back({S::kIrSensorId, Ctl::kUserEdit, "", kRightBoxX, kFirstRowTop + 2 * kRowPitch, kRightBoxW, 12});
  return c;
}

// Function-local statics are built on the first call, and the constructor and Template() then get
// the same object.
const DialogTemplate& StatusTemplate() {
  static const std::vector<ControlSpec> controls = MakeControls();
  static const DialogTemplate tmpl{S::kTemplateId, "", 280, 200, controls};
  return tmpl;
}

// The unit's texts are plain bytes; each one is shown as it came.
QString UnitText(LParam text) { return FromUnit(ReplyText(static_cast<std::uintptr_t>(text))); }

// The reply is read as a decimal number and any nonzero value counts as on: "1" shows ON, "0"
// shows OFF.
bool On(LParam text) { return ParseDecimal(ReplyText(static_cast<std::uintptr_t>(text))) != 0; }

}  // namespace

const DialogTemplate& CSetupStatus::Template() { return StatusTemplate(); }

CSetupStatus::Ui CSetupStatus::Bind(const CControlMap& map) {
  Ui ui{};
  for (std::size_t i = 0; i < ui.ports.size(); ++i) ui.ports[i] = map.Bind<QLineEdit>(kPortIds[i]);
  ui.relay1 = map.Bind<QLineEdit>(kRelay1Id);
  ui.relay2 = map.Bind<QLineEdit>(kRelay2Id);
  ui.irSensor = map.Bind<QLineEdit>(kIrSensorId);
  ui.port7Label = map.Bind<QLabel>(kPort7LabelId);
  ui.port8Label = map.Bind<QLabel>(kPort8LabelId);
  ui.relay2Label = map.Bind<QLabel>(kRelay2LabelId);
  ui.irSensorLabel = map.Bind<QLabel>(kIrSensorLabelId);
  return ui;
}

CSetupStatus::CSetupStatus(CGuiContext& context) : CSetupTab(StatusTemplate(), context) {}

void CSetupStatus::OnInitDialog() {
  Post(UM_REG_STATUS_TAB, Window());
  // Each port shows "None" and the right column OFF and Disable until the first reply replaces
  // them.
  for (int i = 0; i < 8; ++i) {
    QLineEdit* port = m_ui.ports[static_cast<std::size_t>(i)];
    port->setAccessibleName(IoRowName(i, tr("mode")));
    port->setText(tr("None"));
  }
  m_ui.relay1->setText(tr("OFF"));
  m_ui.relay2->setText(tr("OFF"));
  m_ui.irSensor->setText(tr("Disable"));
}

void CSetupStatus::OnEngineMessage(const Message& msg) {
  switch (msg.id) {
    case UM_STATUS_DEVICE_NAME:
      m_deviceName = std::string(ReplyText(msg.wParam));
      ShowModel();
      break;
    case UM_STATUS_TAB_SELECTED:
      // Stale texts of an earlier visit stay, greyed until each is read again.
      for (QLineEdit* port : m_ui.ports) port->setEnabled(false);
      for (QLineEdit* box : {m_ui.relay1, m_ui.relay2, m_ui.irSensor}) box->setEnabled(false);
      break;
    case UM_IOS_VALUE:
      // Port indexes of 8 or more are ignored, so the eight-entry array is never overrun.
      if (msg.wParam < 8) SetBox(*m_ui.ports[msg.wParam], UnitText(msg.lParam));
      break;
    case UM_L1_VALUE:
      SetBox(*m_ui.relay1, On(msg.lParam) ? tr("ON") : tr("OFF"));
      break;
    case UM_L2_VALUE:
      SetBox(*m_ui.relay2, On(msg.lParam) ? tr("ON") : tr("OFF"));
      break;
    case UM_IS_VALUE:
      // No refresh request follows: the engine's poll already starts the next cycle at I/O 1
      // on this reply's tick. A request arriving after that tick would send ReadIOS[1] a second
      // time, and with a unit slower than one tick every later reply would land in the next
      // box; one arriving after the user turned to another tab would take the engine from it.
      SetBox(*m_ui.irSensor, On(msg.lParam) ? tr("Active") : tr("Disable"));
      break;
    default: break;
  }
}

void CSetupStatus::ShowModel() {
  // Any name that is not a CV3100 shows all eight ports, both relays and the IR sensor.
  const bool full = !IsCv3100(m_deviceName);
  for (QWidget* control : {m_ui.port7Label, m_ui.port8Label, m_ui.relay2Label, m_ui.irSensorLabel,
                           static_cast<QWidget*>(m_ui.ports[6]), static_cast<QWidget*>(m_ui.ports[7]),
                           static_cast<QWidget*>(m_ui.relay2), static_cast<QWidget*>(m_ui.irSensor)}) {
    control->setVisible(full);
  }
  // The first six ports and relay 1 are shown whatever the model.
  for (std::size_t i = 0; i < 6; ++i) m_ui.ports[i]->setVisible(true);
  m_ui.relay1->setVisible(true);
}

void CSetupStatus::SetBox(QLineEdit& box, const QString& text) {
  // Enabling undoes the greying a tab selection applied, marking the text as freshly read.
  box.setText(text);
  box.setEnabled(true);
}

}  // namespace cv::gui
