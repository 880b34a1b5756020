#include "ui/setup/OutputLevelTab.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <map>
#include <vector>

#include "msg/Messages.h"
#include "ui/setup/IoRowTexts.h"

namespace cv::gui {
namespace {

using T = COutputLevelTab;

constexpr int kWidth = 280;
constexpr int kHeight = 200;
constexpr int kFirstRowTop = 25;
constexpr int kRowPitch = 20;

// Columns of a row, in dialog units.
constexpr int kCheckX = 3;
constexpr int kLabelX = 31;
constexpr int kSliderX = 58;
constexpr int kSliderW = 83;
constexpr int kValueX = 145;
constexpr int kVoltX = 174;
constexpr int kPresetX = 186;
constexpr int kSetX = 232;
constexpr int kButtonW = 40;

struct StoredTemplate {
  std::vector<ControlSpec> controls;
  DialogTemplate tmpl;
};

std::vector<ControlSpec> MakeControls(const OutputTabMember& m) {
  std::vector<ControlSpec> c;
  c.push_back({0, Ctl::kTitle, "Output Driving Voltage", 4, 2, 0, 0});
  c.push_back({0, Ctl::kLabel, m.scaleLow, kSliderX, 14, 30, 8});
  c.push_back({0, Ctl::kLabelRight, m.scaleHigh, kSliderX + kSliderW - 30, 14, 30, 8});
  c.push_back({T::kPresetAllId, Ctl::kButton, "ALL", kPresetX, 11, kButtonW, 12});
  for (int i = 0; i < 8; ++i) {
    const int top = kFirstRowTop + i * kRowPitch;
    c.push_back({0, Ctl::kFrame, "", 0, top, 279, 22});
    c.push_back({T::kCheckIds[i], Ctl::kPicture, ":/art/check.svg", kCheckX, top + 1, 25, 20});
    c.push_back({0, Ctl::kLabel, kIoRowLabels[i], kLabelX, top + 7, 27, 8, T::kSliderIds[i]});
    c.push_back({T::kSliderIds[i], Ctl::kSliderH, "", kSliderX, top + 5, kSliderW, 13});
    c.push_back({T::kValueIds[i], Ctl::kUserEdit, "", kValueX, top + 5, 26, 12});
    c.push_back({0, Ctl::kLabel, "V", kVoltX, top + 7, 8, 8});
    c.push_back({T::kPresetIds[i], Ctl::kButton, m.presetCaption, kPresetX, top + 5, kButtonW, 12});
    c.push_back({T::kSetIds[i], Ctl::kButton, "Set", kSetX, top + 5, kButtonW, 12});
  }
  c.push_back({T::kWriteAllId, Ctl::kButton, "ALL", kSetX, kFirstRowTop + 8 * kRowPitch + 3, kButtonW, 12});
  return c;
}

// One template per member, made on first use and kept for the program's life (tabs refer to it).
const DialogTemplate& OutputTemplate(const OutputTabMember& member) {
  static std::map<int, StoredTemplate> made;
  auto it = made.find(member.templateId);
  if (it == made.end()) {
    it = made.emplace(member.templateId, StoredTemplate{MakeControls(member), {}}).first;
    it->second.tmpl = DialogTemplate{member.templateId, "", kWidth, kHeight, it->second.controls};
  }
  return it->second.tmpl;
}

bool IsChannel(WParam index) { return index < 8; }

}  // namespace

COutputLevelTab::COutputLevelTab(const OutputTabMember& member, CGuiContext& context)
    : CSetupTab(OutputTemplate(member), context), m_member(member) {}

void COutputLevelTab::OnInitDialog() {
  Post(m_member.registration, Window());
  const QString preset = QString::fromUtf8(m_member.presetCaption);
  for (int i = 0; i < 8; ++i) {
    auto* slider = Ctl<QSlider>(kSliderIds[i]);
    slider->setRange(m_member.minLevel, m_member.maxLevel);
    slider->setAccessibleName(IoRowName(i, QStringLiteral("level")));
    // Every change of position, whoever makes it, goes through the watch.
    QObject::connect(slider, &QSlider::valueChanged, this, [this, i] { WatchSlider(i); });
    Ctl<QLineEdit>(kValueIds[i])->setAccessibleName(IoRowName(i, QStringLiteral("voltage")));
    Controls().Widget(kCheckIds[i])->setAccessibleName(IoRowName(i, QStringLiteral("written")));
    auto* presetButton = Ctl<QPushButton>(kPresetIds[i]);
    presetButton->setAccessibleName(IoRowName(i, preset));
    QObject::connect(presetButton, &QPushButton::clicked, this, [this, i] { Preset(i); });
    auto* set = Ctl<QPushButton>(kSetIds[i]);
    set->setAccessibleName(IoRowName(i, QStringLiteral("Set")));
    QObject::connect(set, &QPushButton::clicked, this, [this, i] { WriteOne(i); });
    ShowCheck(i, false);
  }
  auto* presetAll = Ctl<QPushButton>(kPresetAllId);
  presetAll->setAccessibleName(QStringLiteral("ALL ") + preset);
  QObject::connect(presetAll, &QPushButton::clicked, this, [this] { PresetAll(); });
  auto* writeAll = Ctl<QPushButton>(kWriteAllId);
  writeAll->setAccessibleName(QStringLiteral("ALL Set"));
  QObject::connect(writeAll, &QPushButton::clicked, this, [this] { WriteAll(); });

  if (m_member.writeDisabledAtCreation) EnableWrites(false);
  PresetAll();
  m_ready = false;
}

void COutputLevelTab::OnEngineMessage(const Message& msg) {
  if (msg.id == m_member.tabShown) {
    OnTabShown();
  } else if (msg.id == m_member.value) {
    if (IsChannel(msg.wParam)) OnValue(static_cast<int>(msg.wParam), static_cast<int>(msg.lParam));
  } else if (msg.id == m_member.saved) {
    if (IsChannel(msg.wParam)) OnSaved(static_cast<int>(msg.wParam));
  }
}

void COutputLevelTab::WatchSlider(int channel) {
  const auto at = static_cast<std::size_t>(channel);
  const int position = Ctl<QSlider>(kSliderIds[channel])->value();
  if (position != m_levels[at]) {
    // The level no longer is the one the unit acknowledged.
    ShowCheck(channel, false);
    m_levels[at] = position;
  }
  Ctl<QLineEdit>(kValueIds[channel])->setText(LevelText(position));
}

void COutputLevelTab::Preset(int channel) {
  // Stored before the slider moves, so the watch sees no change and the check mark stays.
  m_levels[static_cast<std::size_t>(channel)] = m_member.presetLevel;
  Ctl<QSlider>(kSliderIds[channel])->setValue(m_member.presetLevel);
  Ctl<QLineEdit>(kValueIds[channel])->setText(LevelText(m_member.presetLevel));
}

void COutputLevelTab::PresetAll() {
  for (int i = 0; i < 8; ++i) Preset(i);
}

void COutputLevelTab::WriteOne(int channel) {
  if (!m_ready) return;
  ShowCheck(channel, false);
  Post(m_member.saveOne, static_cast<WParam>(channel), LevelsParam());
}

void COutputLevelTab::WriteAll() {
  if (!m_ready) return;
  m_ready = false;
  for (int i = 0; i < 8; ++i) ShowCheck(i, false);
  Post(m_member.saveAll, 0, LevelsParam());
}

void COutputLevelTab::OnTabShown() {
  m_ready = false;
  EnableWrites(false);
}

void COutputLevelTab::OnValue(int channel, int level) {
  auto* slider = Ctl<QSlider>(kSliderIds[channel]);
  slider->setValue(level);  // a level outside the range puts the slider at the nearer end
  Ctl<QLineEdit>(kValueIds[channel])->setText(LevelText(level));
  Ctl<QPushButton>(kSetIds[channel])->setEnabled(true);
  if (channel == 7) {
    Ctl<QPushButton>(kWriteAllId)->setEnabled(true);
    m_ready = true;
  }
  // The slider's redraw after a new position: the page takes over the position the slider
  // shows (even when it did not move) and the text follows it.
  WatchSlider(channel);
}

void COutputLevelTab::OnSaved(int channel) {
  ShowCheck(channel, true);
  // Channel 8 is written last, so its acknowledgement also ends a write of all ports.
  if (channel == 7) m_ready = true;
}

LParam COutputLevelTab::LevelsParam() const { return static_cast<LParam>(PassBuffer(m_levels.data())); }

void COutputLevelTab::ShowCheck(int channel, bool show) const {
  if (QWidget* check = Controls().Widget(kCheckIds[channel])) check->setVisible(show);
}

void COutputLevelTab::EnableWrites(bool enable) const {
  for (const int id : kSetIds) Ctl<QPushButton>(id)->setEnabled(enable);
  Ctl<QPushButton>(kWriteAllId)->setEnabled(enable);
}

}  // namespace cv::gui
