/*
 * Builds and runs the output-voltage page. MakeControls lays out a title, two scale captions,
 * eight rows (frame, check picture, label, slider, value field, volt sign, preset, Set) and two
 * ALL buttons, and OutputTemplate keeps one such template per templateId. After binding,
 * OnInitDialog connects each row's controls to WatchSlider, Preset and WriteOne and presets every
 * row. WatchSlider keeps m_levels, the array the engine reads, equal to each slider's position.
 * Writes wait on m_ready, which OnValue sets when channel 7's value arrives and WriteAll clears
 * until OnSaved sees channel 7 acknowledged.
 */
#include "ui/setup/OutputLevelTab.h"

#include <QCoreApplication>
#include <QLabel>
#include <map>
#include <vector>

#include "msg/Messages.h"
#include "ui/setup/IoRowTexts.h"

namespace cv::gui {
namespace {

using T = COutputLevelTab;

// The page size given to every template built here.
constexpr int kWidth = 280;
constexpr int kHeight = 200;
// Row i starts at kFirstRowTop + i * kRowPitch: row 0 at 25 and row 7 at 165.
constexpr int kFirstRowTop = 25;
constexpr int kRowPitch = 20;

// Columns of a row, in dialog units.
constexpr int kCheckX = 3;
constexpr int kLabelX = 31;
// The slider spans 58..141, and the right scale caption starts 30 units before its end, at 111, so
// the two captions sit over the slider's ends.
constexpr int kSliderX = 58;
constexpr int kSliderW = 83;
constexpr int kValueX = 145;
constexpr int kVoltX = 174;
constexpr int kPresetX = 186;
constexpr int kSetX = 232;
constexpr int kButtonW = 40;

// Keeps a template together with the controls it is built from. std::map nodes keep their address
// on later inserts, so the vector the template is made from stays put.
struct StoredTemplate {
  std::vector<ControlSpec> controls;
  DialogTemplate tmpl;
};

// Per-row ids come from the class's channel-indexed tables. The frame, row label and volt sign get
// id 0 because Bind looks none of them up.
std::vector<ControlSpec> MakeControls(const OutputTabMember& m) {
  std::vector<ControlSpec> c;
  c.push_back({0, Ctl::kTitle, QT_TRANSLATE_NOOP("Window", "Output Driving Voltage"), 4, 2, 0, 0});
  c.push_back({0, Ctl::kLabel, m.scaleLow, kSliderX, 14, 30, 8});
  c.push_back({0, Ctl::kLabelRight, m.scaleHigh, kSliderX + kSliderW - 30, 14, 30, 8});
  c.push_back({T::kPresetAllId, Ctl::kButton, QT_TRANSLATE_NOOP("Window", "ALL"), kPresetX, 11, kButtonW, 12});
  for (int i = 0; i < 8; ++i) {
    const int top = kFirstRowTop + i * kRowPitch;
    c.push_back({0, Ctl::kFrame, "", 0, top, 279, 22});
    c.push_back({T::kCheckIds[i], Ctl::kPicture, ":/art/check.svg", kCheckX, top + 1, 25, 20});
    c.push_back({0, Ctl::kLabel, kIoRowLabels[i], kLabelX, top + 7, 27, 8, T::kSliderIds[i]});
    c.push_back({T::kSliderIds[i], Ctl::kSliderH, "", kSliderX, top + 5, kSliderW, 13});
    c.push_back({T::kValueIds[i], Ctl::kUserEdit, "", kValueX, top + 5, 26, 12});
    c.push_back({0, Ctl::kLabel, QT_TRANSLATE_NOOP("Window", "V"), kVoltX, top + 7, 8, 8});
    c.push_back({T::kPresetIds[i], Ctl::kButton, m.presetCaption, kPresetX, top + 5, kButtonW, 12});
    c.push_back({T::kSetIds[i], Ctl::kButton, QT_TRANSLATE_NOOP("Window", "Set"), kSetX, top + 5, kButtonW, 12});
  }
  // Sits one pitch below the last row, plus 3: 25 + 8 * 20 + 3 = 188.
  c.push_back({T::kWriteAllId, Ctl::kButton, QT_TRANSLATE_NOOP("Window", "ALL"), kSetX, kFirstRowTop + 8 * kRowPitch + 3, kButtonW, 12});
  return c;
}

// One template per member, made on first use and kept for the program's life (tabs refer to it).
const DialogTemplate& OutputTemplate(const OutputTabMember& member) {
  // Keyed by templateId, so members sharing an id share one template, built from the first member
  // seen.
  static std::map<int, StoredTemplate> made;
  auto it = made.find(member.templateId);
  if (it == made.end()) {
    // Emplaced with an empty template first, so that the template can then be built on the
    // controls at their final place in the map.
    it = made.emplace(member.templateId, StoredTemplate{MakeControls(member), {}}).first;
    it->second.tmpl = DialogTemplate{member.templateId, "", kWidth, kHeight, it->second.controls};
  }
  return it->second.tmpl;
}

bool IsChannel(WParam index) { return index < 8; }

}  // namespace

const DialogTemplate& COutputLevelTab::Template(const OutputTabMember& member) { return OutputTemplate(member); }

// Looks up each control by the ids used in MakeControls. The check is bound as a QLabel because it
// is a picture control.
COutputLevelTab::Ui COutputLevelTab::Bind(const CControlMap& map) {
  Ui ui{};
  for (std::size_t i = 0; i < ui.rows.size(); ++i) {
    ui.rows[i] = {map.Bind<QSlider>(kSliderIds[i]), map.Bind<QLineEdit>(kValueIds[i]), map.Bind<QLabel>(kCheckIds[i]),
                  map.Bind<QPushButton>(kPresetIds[i]), map.Bind<QPushButton>(kSetIds[i])};
  }
  ui.presetAll = map.Bind<QPushButton>(kPresetAllId);
  ui.writeAll = map.Bind<QPushButton>(kWriteAllId);
  return ui;
}

// The template is found or made before the base class is built, because the base needs it.
// m_member is a reference, so the member must outlive the tab.
COutputLevelTab::COutputLevelTab(const OutputTabMember& member, CGuiContext& context)
    : CSetupTab(OutputTemplate(member), context), m_member(member) {}

void COutputLevelTab::OnInitDialog() {
  // Registers the window with the engine under the member's registration request before any
  // control is set up.
  Post(m_member.registration, Window());
  // Translated once, in the template's context, for each row's accessible name and for the ALL
  // button's.
  const QString preset = QCoreApplication::translate(kTemplateContext, m_member.presetCaption);
  for (int i = 0; i < 8; ++i) {
    const Row& row = m_ui.rows[static_cast<std::size_t>(i)];
    row.slider->setRange(m_member.minLevel, m_member.maxLevel);
    row.slider->setAccessibleName(IoRowName(i, tr("level")));
    // Every change of position, whoever makes it, goes through the watch.
    QObject::connect(row.slider, &QSlider::valueChanged, this, [this, i] { WatchSlider(i); });
    row.value->setAccessibleName(IoRowName(i, tr("voltage")));
    row.check->setAccessibleName(IoRowName(i, tr("written")));
    row.preset->setAccessibleName(IoRowName(i, preset));
    QObject::connect(row.preset, &QPushButton::clicked, this, [this, i] { Preset(i); });
    row.set->setAccessibleName(IoRowName(i, tr("Set")));
    QObject::connect(row.set, &QPushButton::clicked, this, [this, i] { WriteOne(i); });
    ShowCheck(i, false);
  }
  m_ui.presetAll->setAccessibleName(tr("ALL %1").arg(preset));
  QObject::connect(m_ui.presetAll, &QPushButton::clicked, this, [this] { PresetAll(); });
  m_ui.writeAll->setAccessibleName(tr("ALL Set"));
  QObject::connect(m_ui.writeAll, &QPushButton::clicked, this, [this] { WriteAll(); });

  if (m_member.writeDisabledAtCreation) EnableWrites(false);
  // Preset stores each level before it moves the slider, so m_levels ends at presetLevel for every
  // channel.
  PresetAll();
  // Cleared after the preset, so nothing is written until OnValue has shown the unit's values.
  m_ready = false;
}

// Handles the three notifications named by the member. wParam is the channel, and for a value
// lParam carries the level. A channel of 8 or more is dropped.
void COutputLevelTab::OnEngineMessage(const Message& msg) {
  if (msg.id == m_member.tabShown) {
    OnTabShown();
  } else if (msg.id == m_member.value) {
    if (IsChannel(msg.wParam)) OnValue(static_cast<int>(msg.wParam), static_cast<int>(msg.lParam));
  } else if (msg.id == m_member.saved) {
    if (IsChannel(msg.wParam)) OnSaved(static_cast<int>(msg.wParam));
  }
}

// Runs on every valueChanged and at the end of OnValue. It hides the check only on a real change.
// Example: a level of 50 is stored and acknowledged, and the slider is dragged to 52. The check
// hides, m_levels[i] becomes 52, and the text shows LevelText(52).
void COutputLevelTab::WatchSlider(int channel) {
  const auto at = static_cast<std::size_t>(channel);
  const Row& row = m_ui.rows[at];
  const int position = row.slider->value();
  if (position != m_levels[at]) {
    // The level no longer is the one the unit acknowledged.
    ShowCheck(channel, false);
    m_levels[at] = position;
  }
  row.value->setText(LevelText(position));
}

void COutputLevelTab::Preset(int channel) {
  // Stored before the slider moves, so the watch sees no change and the check mark stays.
  m_levels[static_cast<std::size_t>(channel)] = m_member.presetLevel;
  const Row& row = m_ui.rows[static_cast<std::size_t>(channel)];
  // setValue emits valueChanged only when the position changes, so the text is set explicitly
  // next.
  row.slider->setValue(m_member.presetLevel);
  row.value->setText(LevelText(m_member.presetLevel));
}

void COutputLevelTab::PresetAll() {
  for (int i = 0; i < 8; ++i) Preset(i);
}

// The check stays hidden until OnSaved reports this channel. The request carries the channel and
// the whole levels array.
void COutputLevelTab::WriteOne(int channel) {
  if (!m_ready) return;
  ShowCheck(channel, false);
  Post(m_member.saveOne, static_cast<WParam>(channel), LevelsParam());
}

void COutputLevelTab::SetAndWrite(int channel, int level) {
  // A channel outside 0..7 is ignored. setValue keeps the level within the slider's range, and its
  // valueChanged copies it into m_levels before WriteOne sends the array.
  if (!m_ready || channel < 0 || channel >= 8) return;
  m_ui.rows[static_cast<std::size_t>(channel)].slider->setValue(level);
  WriteOne(channel);
}

void COutputLevelTab::WriteAll() {
  if (!m_ready) return;
  // Stays false until OnSaved sees channel 7, so neither another ALL nor a single Set can start
  // meanwhile.
  m_ready = false;
  for (int i = 0; i < 8; ++i) ShowCheck(i, false);
  Post(m_member.saveAll, 0, LevelsParam());
}

void COutputLevelTab::OnTabShown() {
  // The engine reads the tab again, so writes stay off until OnValue turns each row's Set back on.
  m_ready = false;
  EnableWrites(false);
}

void COutputLevelTab::OnValue(int channel, int level) {
  const Row& row = m_ui.rows[static_cast<std::size_t>(channel)];
  row.slider->setValue(level);  // a level outside the range puts the slider at the nearer end
  row.value->setText(LevelText(level));
  // Each row's Set is enabled as its value arrives. Write ALL and m_ready wait for channel 7.
  row.set->setEnabled(true);
  if (channel == 7) {
    m_ui.writeAll->setEnabled(true);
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

// Wraps the data pointer of m_levels through PassBuffer as the request's lParam.
LParam COutputLevelTab::LevelsParam() const { return static_cast<LParam>(PassBuffer(m_levels.data())); }

void COutputLevelTab::ShowCheck(int channel, bool show) const {
  m_ui.rows[static_cast<std::size_t>(channel)].check->setVisible(show);
}

// Set and write ALL are switched together. The preset buttons stay usable either way.
void COutputLevelTab::EnableWrites(bool enable) const {
  for (const Row& row : m_ui.rows) row.set->setEnabled(enable);
  m_ui.writeAll->setEnabled(enable);
}

}  // namespace cv::gui
