#include "ui/setup/SetupStatus.h"

#include <QLineEdit>
#include <vector>

#include "msg/Messages.h"
#include "protocol/Catalogue.h"
#include "ui/setup/IoRowTexts.h"

namespace cv::gui {
namespace {

using S = CSetupStatus;

constexpr int kFirstRowTop = 26;
constexpr int kRowPitch = 20;
constexpr int kPortLabelX = 14;
constexpr int kPortBoxX = 44;
constexpr int kPortBoxW = 100;
constexpr int kRightLabelX = 162;
constexpr int kRightBoxX = 206;
constexpr int kRightBoxW = 40;

constexpr int kPortLabelIds[8] = {0, 0, 0, 0, 0, 0, S::kPort7LabelId, S::kPort8LabelId};

std::vector<ControlSpec> MakeControls() {
  std::vector<ControlSpec> c;
  c.push_back({0, Ctl::kLabelCenter, "I/O Port Mode", kPortBoxX, 10, kPortBoxW, 8});
  for (int i = 0; i < 8; ++i) {
    const int top = kFirstRowTop + i * kRowPitch;
    c.push_back({kPortLabelIds[i], Ctl::kLabel, kIoRowLabels[i], kPortLabelX, top + 2, 28, 8, S::kPortIds[i]});
    c.push_back({S::kPortIds[i], Ctl::kUserEdit, "", kPortBoxX, top, kPortBoxW, 12});
  }
  c.push_back({0, Ctl::kLabelCenter, "On / Off", kRightBoxX, 10, kRightBoxW, 8});
  c.push_back({0, Ctl::kLabel, "Relay1 : ", kRightLabelX, kFirstRowTop + 2, 42, 8, S::kRelay1Id});
  c.push_back({S::kRelay1Id, Ctl::kUserEdit, "", kRightBoxX, kFirstRowTop, kRightBoxW, 12});
  c.push_back({S::kRelay2LabelId, Ctl::kLabel, "Relay2 : ", kRightLabelX, kFirstRowTop + kRowPitch + 2, 42, 8,
               S::kRelay2Id});
  c.push_back({S::kRelay2Id, Ctl::kUserEdit, "", kRightBoxX, kFirstRowTop + kRowPitch, kRightBoxW, 12});
  c.push_back({S::kIrSensorLabelId, Ctl::kLabel, "IR Sensor : ", kRightLabelX, kFirstRowTop + 2 * kRowPitch + 2,
               42, 8, S::kIrSensorId});
  c.push_back({S::kIrSensorId, Ctl::kUserEdit, "", kRightBoxX, kFirstRowTop + 2 * kRowPitch, kRightBoxW, 12});
  return c;
}

const DialogTemplate& StatusTemplate() {
  static const std::vector<ControlSpec> controls = MakeControls();
  static const DialogTemplate tmpl{S::kTemplateId, "", 280, 200, controls};
  return tmpl;
}

// The unit's texts are plain bytes; each one is shown as it came.
QString UnitText(LParam text) { return QString::fromLatin1(ReplyText(static_cast<std::uintptr_t>(text))); }

bool On(LParam text) { return ParseDecimal(ReplyText(static_cast<std::uintptr_t>(text))) != 0; }

}  // namespace

CSetupStatus::CSetupStatus(CGuiContext& context) : CSetupTab(StatusTemplate(), context) {}

void CSetupStatus::OnInitDialog() {
  Post(UM_REG_STATUS_TAB, Window());
  for (int i = 0; i < 8; ++i) {
    Ctl<QLineEdit>(kPortIds[i])->setAccessibleName(IoRowName(i, QStringLiteral("mode")));
    Ctl<QLineEdit>(kPortIds[i])->setText(QStringLiteral("None"));
  }
  Ctl<QLineEdit>(kRelay1Id)->setText(QStringLiteral("OFF"));
  Ctl<QLineEdit>(kRelay2Id)->setText(QStringLiteral("OFF"));
  Ctl<QLineEdit>(kIrSensorId)->setText(QStringLiteral("Disable"));
}

void CSetupStatus::OnEngineMessage(const Message& msg) {
  switch (msg.id) {
    case UM_STATUS_DEVICE_NAME:
      m_deviceName = std::string(ReplyText(msg.wParam));
      ShowModel();
      break;
    case UM_STATUS_TAB_SELECTED:
      // Stale texts of an earlier visit stay, greyed until each is read again.
      for (const int id : kPortIds) Ctl<QLineEdit>(id)->setEnabled(false);
      for (const int id : {kRelay1Id, kRelay2Id, kIrSensorId}) Ctl<QLineEdit>(id)->setEnabled(false);
      break;
    case UM_IOS_VALUE:
      if (msg.wParam < 8) SetBox(kPortIds[msg.wParam], UnitText(msg.lParam));
      break;
    case UM_L1_VALUE:
      SetBox(kRelay1Id, On(msg.lParam) ? QStringLiteral("ON") : QStringLiteral("OFF"));
      break;
    case UM_L2_VALUE:
      SetBox(kRelay2Id, On(msg.lParam) ? QStringLiteral("ON") : QStringLiteral("OFF"));
      break;
    case UM_IS_VALUE:
      // No refresh request follows: the engine's poll already starts the next cycle at I/O 1
      // on this reply's tick. A request arriving after that tick would send ReadIOS[1] a second
      // time, and with a unit slower than one tick every later reply would land in the next
      // box; one arriving after the user turned to another tab would take the engine from it.
      SetBox(kIrSensorId, On(msg.lParam) ? QStringLiteral("Active") : QStringLiteral("Disable"));
      break;
    default: break;
  }
}

void CSetupStatus::ShowModel() {
  const bool full = !IsCv3100(m_deviceName);
  for (const int id : {kPort7LabelId, kPort8LabelId, kRelay2LabelId, kIrSensorLabelId, kPortIds[6], kPortIds[7],
                       kRelay2Id, kIrSensorId}) {
    Controls().Widget(id)->setVisible(full);
  }
  for (int i = 0; i < 6; ++i) Controls().Widget(kPortIds[i])->setVisible(true);
  Controls().Widget(kRelay1Id)->setVisible(true);
}

void CSetupStatus::SetBox(int id, const QString& text) const {
  auto* box = Ctl<QLineEdit>(id);
  box->setText(text);
  box->setEnabled(true);
}

}  // namespace cv::gui
