/*
 * Builds and runs the I/O Port/Sensor page: a fixed dialog template of eight port rows plus an
 * "ALL" row, the binding of those controls, and the page's reaction to user input and engine
 * notifications. The page registers with the engine on init; each read then arrives as per-channel
 * reference and mode values, and channel 7's mode value marks the page ready (m_ready). Every user
 * write is refused until then, and a write or calibration clears the flag until its
 * acknowledgement or result arrives. Writes post a pointer into m_records or m_batch, and status
 * bytes drive both the lamps and any running calibration.
 */
#include "ui/setup/SetupActiveSensor.h"

#include <QLabel>
#include <vector>

#include "msg/Messages.h"
#include "ui/setup/IoRowTexts.h"

namespace cv::gui {
namespace {

using S = CSetupActiveSensor;

// Levels are in tenths of a volt, so the slider's range 1..33 covers 0.1 V to 3.3 V.
constexpr int kMinLevel = 1;   // 0.1 V
constexpr int kMaxLevel = 33;  // 3.3 V
// The level a row shows when its mode has no reference, such as Port Mode: 25, i.e. 2.5 V.
constexpr int kPortModeLevel = 25;
// Row i starts at kFirstRowTop + i * kRowPitch; row 3, for example, is at 27 + 60 = 87.
constexpr int kFirstRowTop = 27;
constexpr int kRowPitch = 20;

// Columns of a row, in dialog units.
constexpr int kCheckX = 2;
// The dark and red lamps share this column and size; the code keeps at most one of the pair
// visible.
constexpr int kLampX = 28;
constexpr int kLabelX = 50;
constexpr int kModeX = 76;
constexpr int kModeW = 55;
constexpr int kSliderX = 134;
constexpr int kSliderW = 60;
constexpr int kValueX = 197;
constexpr int kVoltX = 225;
constexpr int kSetX = 234;
constexpr int kButtonW = 40;
// Below the eighth row: 27 + 8 * 20 + 1 = 188.
constexpr int kBottomY = kFirstRowTop + 8 * kRowPitch + 1;

// The order matters: the index of each entry is its SensorMode value, so a combo index and a mode
// number are used interchangeably.
constexpr const char* kChannelModes[] = {
    QT_TRANSLATE_NOOP("cv::gui::CSetupActiveSensor", "Port Mode"),  QT_TRANSLATE_NOOP("cv::gui::CSetupActiveSensor", "Video"),
    QT_TRANSLATE_NOOP("cv::gui::CSetupActiveSensor", "Audio"),      QT_TRANSLATE_NOOP("cv::gui::CSetupActiveSensor", "Trigger"),
    QT_TRANSLATE_NOOP("cv::gui::CSetupActiveSensor", "Video Auto"), QT_TRANSLATE_NOOP("cv::gui::CSetupActiveSensor", "Audio Auto")};
constexpr int kChannelModeCount = 6;
// Only the first four entries, so the top list has no auto modes.
constexpr int kTopModeCount = 4;  // the top list offers the modes the unit knows

// Controls are listed row by row with per-channel ids from the class's id tables, so row i's
// widgets all carry index i.
std::vector<ControlSpec> MakeControls() {
  std::vector<ControlSpec> c;
  c.push_back({0, Ctl::kTitle, QT_TRANSLATE_NOOP("Window", "Input Reference Voltage"), 4, 1, 0, 0});
  c.push_back({S::kTopModeId, Ctl::kCombo, "", kModeX, 13, kModeW, 12});
  c.push_back({0, Ctl::kLabel, QT_TRANSLATE_NOOP("Window", "+0.1V"), kSliderX, 16, 30, 8});
  c.push_back({0, Ctl::kLabelRight, QT_TRANSLATE_NOOP("Window", "+3.3V"), kSliderX + kSliderW - 30, 16, 30, 8});
  for (int i = 0; i < 8; ++i) {
    const int top = kFirstRowTop + i * kRowPitch;
    c.push_back({S::kCheckIds[i], Ctl::kPicture, ":/art/check.svg", kCheckX, top, 25, 20});
    c.push_back({S::kDarkLampIds[i], Ctl::kPicture, ":/art/lamp-dark.svg", kLampX, top, 20, 20});
    c.push_back({S::kRedLampIds[i], Ctl::kPicture, ":/art/lamp-red.svg", kLampX, top, 20, 20});
    c.push_back({0, Ctl::kLabel, kIoRowLabels[i], kLabelX, top + 6, 26, 8, S::kModeIds[i]});
    c.push_back({S::kModeIds[i], Ctl::kCombo, "", kModeX, top + 4, kModeW, 12});
    c.push_back({S::kSliderIds[i], Ctl::kSliderH, "", kSliderX, top + 4, kSliderW, 13});
    c.push_back({S::kValueIds[i], Ctl::kUserEdit, "", kValueX, top + 4, 26, 12});
    c.push_back({0, Ctl::kLabel, QT_TRANSLATE_NOOP("Window", "V"), kVoltX, top + 6, 8, 8});
    c.push_back({S::kSetIds[i], Ctl::kButton, QT_TRANSLATE_NOOP("Window", "Set"), kSetX, top + 4, kButtonW, 12});
  }
  c.push_back({S::kDefaultAllId, Ctl::kButton, QT_TRANSLATE_NOOP("Window", "Default All"), kCheckX, kBottomY, 50, 12});
  c.push_back({0, Ctl::kLabelCenter, QT_TRANSLATE_NOOP("Window", "I/O Mode"), kModeX, kBottomY + 2, kModeW, 8});
  c.push_back({S::kWriteAllId, Ctl::kButton, QT_TRANSLATE_NOOP("Window", "ALL"), kSetX, kBottomY, kButtonW, 12});
  return c;
}

const DialogTemplate& SensorTemplate() {
  // Built once on first use; the template keeps a reference to this vector, which as a
  // function-local static lives as long as the template.
  static const std::vector<ControlSpec> controls = MakeControls();
  static const DialogTemplate tmpl{S::kTemplateId, "", 280, 200, controls};
  return tmpl;
}

// Engine messages carry the channel in wParam; values of 8 or more are ignored rather than
// indexing past m_records.
bool IsChannel(WParam index) { return index < 8; }
// Modes with a reference and a lamp; a mode number the page has no entry for has neither.
bool Senses(std::int32_t mode) { return mode >= kVideo && mode <= kAudioAuto; }
// The auto modes are written to the unit as the mode they calibrate.
std::int32_t UnitMode(std::int32_t mode) { return mode == kVideoAuto || mode == kAudioAuto ? mode - 3 : mode; }

}  // namespace

const DialogTemplate& CSetupActiveSensor::Template() { return SensorTemplate(); }

// Each row is bound from the seven id tables at the same index, so a table out of order would mix
// widgets of different ports in one Row.
CSetupActiveSensor::Ui CSetupActiveSensor::Bind(const CControlMap& map) {
  Ui ui{};
  for (std::size_t i = 0; i < ui.rows.size(); ++i) {
    ui.rows[i] = {map.Bind<QComboBox>(kModeIds[i]),   map.Bind<QSlider>(kSliderIds[i]),
                  map.Bind<QLineEdit>(kValueIds[i]),  map.Bind<QPushButton>(kSetIds[i]),
                  map.Bind<QLabel>(kCheckIds[i]),     map.Bind<QLabel>(kDarkLampIds[i]),
                  map.Bind<QLabel>(kRedLampIds[i])};
  }
  ui.topMode = map.Bind<QComboBox>(kTopModeId);
  ui.writeAll = map.Bind<QPushButton>(kWriteAllId);
  ui.defaultAll = map.Bind<QPushButton>(kDefaultAllId);
  return ui;
}

CSetupActiveSensor::CSetupActiveSensor(CGuiContext& context) : CSetupTab(SensorTemplate(), context) {}

void CSetupActiveSensor::OnInitDialog() {
  // Registers the page's window so the engine can send it this tab's notifications.
  Post(UM_REG_SENSOR_TAB, Window());
  m_records.fill(SensorChannelRecord{});
  for (int i = 0; i < 8; ++i) {
    auto* mode = RowOf(i).mode;
    for (int m = 0; m < kChannelModeCount; ++m) mode->addItem(tr(kChannelModes[m]));
    // Index -1 leaves the list blank, which WatchSlider treats like Port Mode.
    mode->setCurrentIndex(-1);  // no selection until the user or the unit gives one
    mode->setAccessibleName(IoRowName(i, tr("mode")));
    QObject::connect(mode, &QComboBox::activated, this, [this, i] { OnModePicked(i); });

    auto* slider = RowOf(i).slider;
    slider->setRange(kMinLevel, kMaxLevel);
    slider->setAccessibleName(IoRowName(i, tr("level")));
    QObject::connect(slider, &QSlider::valueChanged, this, [this, i] { WatchSlider(i); });

    RowOf(i).value->setAccessibleName(IoRowName(i, tr("voltage")));
    auto* set = RowOf(i).set;
    set->setAccessibleName(IoRowName(i, tr("Set")));
    QObject::connect(set, &QPushButton::clicked, this, [this, i] { OnSet(i); });

    RowOf(i).check->setAccessibleName(IoRowName(i, tr("written")));
    RowOf(i).darkLamp->setAccessibleName(IoRowName(i, tr("no signal")));
    RowOf(i).redLamp->setAccessibleName(IoRowName(i, tr("signal")));
    RowOf(i).check->setVisible(false);
    RowOf(i).darkLamp->setVisible(false);
    RowOf(i).redLamp->setVisible(false);
  }
  auto* top = m_ui.topMode;
  for (int m = 0; m < kTopModeCount; ++m) top->addItem(tr(kChannelModes[m]));
  // The top list opens on Port Mode; nothing is written until a row's Set or ALL is pressed.
  top->setCurrentIndex(kPortMode);
  top->setAccessibleName(tr("ALL mode"));
  QObject::connect(top, &QComboBox::activated, this, [this] { OnTopModePicked(); });

  auto* writeAll = m_ui.writeAll;
  writeAll->setAccessibleName(tr("ALL Set"));
  QObject::connect(writeAll, &QPushButton::clicked, this, [this] { OnWriteAll(); });
  QObject::connect(m_ui.defaultAll, &QPushButton::clicked, this, [this] { OnDefaultAll(); });

  // Reset on every init so the page starts blocked until the engine reads the tab and channel 7's
  // mode arrives.
  m_writeAllPending = false;
  m_ready = false;
  m_calibration.Abandon();
}

void CSetupActiveSensor::OnEngineMessage(const Message& msg) {
  const auto channel = static_cast<int>(msg.wParam);
  const auto value = static_cast<std::int32_t>(msg.lParam);
  switch (msg.id) {
    case UM_SENSOR_TAB_SELECTED: OnTabSelected(); break;
    case UM_ASV_VALUE:
      // The reference values update only the record; the row shows them when that channel's mode
      // value arrives and ChannelModeStep reads the record, so a reference arriving after its mode
      // stays unseen until the row is redrawn.
      if (IsChannel(msg.wParam)) m_records[static_cast<std::size_t>(channel)].unit.asv = value;
      break;
    case UM_ASA_VALUE:
      if (IsChannel(msg.wParam)) m_records[static_cast<std::size_t>(channel)].unit.asa = value;
      break;
    case UM_TSM_VALUE:
      if (IsChannel(msg.wParam)) m_records[static_cast<std::size_t>(channel)].unit.tsm = value;
      break;
    case UM_SSM_VALUE:
      if (IsChannel(msg.wParam)) OnModeValue(channel, value);
      break;
    case UM_SSM_SAVED:
      if (IsChannel(msg.wParam)) OnSaved(channel);
      break;
    case UM_SENSOR_STATUS:
      // The text lives in the engine's reply buffer: decoded here and now.
      OnStatus(SensorStatusByte(ReplyText(msg.wParam)));
      break;
    default: break;
  }
}

void CSetupActiveSensor::hideEvent(QHideEvent* event) {
  CSetupTab::hideEvent(event);
  // A minimised window hides spontaneously; only the tab being put away ends the calibration.
  if (!event->spontaneous() && m_calibration.Running()) AbandonCalibration();
}

// --- user operations ------------------------------------------------------------------------

void CSetupActiveSensor::OnModePicked(int channel) {
  // The combo index is stored as the mode number; the row is redrawn, but nothing is written until
  // Set.
  m_records[static_cast<std::size_t>(channel)].unit.ssm = RowOf(channel).mode->currentIndex();
  ChannelModeStep(channel);
}

void CSetupActiveSensor::OnTopModePicked() {
  if (!m_ready) return;
  // Copies the chosen mode into all eight rows and redraws them; like a single row's choice, this
  // does not write to the unit.
  const int mode = m_ui.topMode->currentIndex();
  for (int i = 0; i < 8; ++i) {
    m_records[static_cast<std::size_t>(i)].unit.ssm = mode;
    SelectModeEntry(i, mode);
    ChannelModeStep(i);
  }
}

void CSetupActiveSensor::OnSet(int channel) {
  if (!m_ready) return;
  // The check is hidden until the unit acknowledges this write in OnSaved, which also re-enables
  // the button.
  RowOf(channel).check->setVisible(false);
  RowOf(channel).set->setEnabled(false);
  SensorChannelRecord& record = m_records[static_cast<std::size_t>(channel)];
  // An auto mode is not written as-is: a calibration searches for the level, and m_ready stays
  // false until it finishes, stops or is abandoned.
  if (record.unit.ssm == kVideoAuto || record.unit.ssm == kAudioAuto) {
    m_ready = false;
    StartCalibration(channel, record.unit.ssm == kVideoAuto ? CSensorCalibration::Kind::kVideo
                                                            : CSensorCalibration::Kind::kAudio);
    return;
  }
  // Passes the record itself, so the engine sees the values the page holds when it builds the
  // command.
  Post(UM_SAVE_SENSOR, static_cast<WParam>(channel), static_cast<LParam>(PassBuffer(&record.unit)));
}

void CSetupActiveSensor::SetAndWrite(int channel, const SensorChannelSettings& settings) {
  // Refused before the tab's values are shown or for a channel outside 0..7; otherwise it behaves
  // like a user choosing the mode and pressing Set.
  if (!m_ready || !IsChannel(static_cast<WParam>(channel))) return;
  m_records[static_cast<std::size_t>(channel)].unit = settings;
  SelectModeEntry(channel, settings.ssm);
  ChannelModeStep(channel);
  OnSet(channel);
}

void CSetupActiveSensor::OnWriteAll() {
  // All rows' buttons and checks go off; they return through OnSaved, with channel 7's
  // acknowledgement ending the batch.
  if (!m_ready) return;
  EnableWrites(false);
  HideChecks();
  PostWriteAll();
}

void CSetupActiveSensor::OnDefaultAll() {
  // The QPointer clears itself when the dialog closes and deletes itself, so only one question can
  // be open at a time.
  if (!m_ready || m_question) return;
  // Asked without a nested event loop: the answer arrives in finished().
  m_question = new CQuestDlg(this);
  m_question->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(m_question, &QDialog::finished, this, [this](int result) {
    // The tab may have been read again meanwhile (the unit reconnected): the defaults go out
    // only over values the tab holds completely.
    if (result == CQuestDlg::kOkay && m_ready) ApplyDefaults();
  });
  m_question->open();
}

void CSetupActiveSensor::ApplyDefaults() {
  // Blocks further writes at once; the write-all's channel-7 acknowledgement makes the page ready
  // again.
  m_ready = false;
  for (SensorChannelRecord& record : m_records) {
    record.unit.ssm = kPortMode;
    // The four unit values every channel gets on "Default All"; the auto references keep whatever
    // they held.
    record.unit.asv = 5;
    record.unit.asa = 3;
    record.unit.tsm = 25;
  }
  for (int i = 0; i < 8; ++i) {
    SelectModeEntry(i, kPortMode);
    auto* slider = RowOf(i).slider;
    // The slider shows 2.5 V and is disabled because every row is now in Port Mode, which has no
    // reference to edit.
    slider->setValue(kPortModeLevel);
    slider->setEnabled(false);
    RowOf(i).value->setText(LevelText(kPortModeLevel));
    RowOf(i).check->setVisible(false);
    RowOf(i).darkLamp->setVisible(false);
    RowOf(i).redLamp->setVisible(false);
  }
  m_ui.topMode->setCurrentIndex(kPortMode);
  EnableWrites(false);
  PostWriteAll();
}

void CSetupActiveSensor::WatchSlider(int channel) {
  // Reads the combo rather than the record, so a mode number without a list entry (index -1) also
  // stops here.
  const int mode = RowOf(channel).mode->currentIndex();
  if (mode <= kPortMode) return;  // Port Mode or no selection: the slider stands for nothing
  const int position = RowOf(channel).slider->value();
  // Stores the slider position in the reference of the selected mode; for an auto mode this is the
  // page's own field, not one of the values written to the unit.
  if (std::int32_t* reference = Reference(channel, mode)) *reference = position;
  RowOf(channel).value->setText(LevelText(position));
}

// --- engine notifications -------------------------------------------------------------------

void CSetupActiveSensor::OnTabSelected() {
  // A new read starts: every write stays refused until channel 7's mode value arrives again.
  m_ready = false;
  // A question about the values shown is moot once they are read again.
  if (m_question) m_question->done(CQuestDlg::kCancel);
  // The engine has turned to reading the tab: a calibration or a write under way is over.
  m_calibration.Abandon();
  m_writeAllPending = false;
  EnableWrites(false);
  HideChecks();
}

void CSetupActiveSensor::OnModeValue(int channel, std::int32_t mode) {
  m_records[static_cast<std::size_t>(channel)].unit.ssm = mode;
  SelectModeEntry(channel, mode);
  ChannelModeStep(channel);
  // Each channel's Set is enabled as its mode arrives; the page treats channel 7's mode as the end
  // of the read, enabling ALL and setting m_ready.
  RowOf(channel).set->setEnabled(true);
  if (channel == 7) {
    m_ui.writeAll->setEnabled(true);
    m_ready = true;
  }
}

void CSetupActiveSensor::OnSaved(int channel) {
  // During a calibration every step's write is acknowledged; none of them is the result.
  if (m_calibration.Running()) return;
  // A single Set, a write-all and a finished calibration all end here, with one acknowledgement
  // per channel.
  RowOf(channel).check->setVisible(true);
  RowOf(channel).set->setEnabled(true);
  // Only a pending write-all ends on channel 7; a single Set on channel 7 leaves m_ready as it
  // was.
  if (channel == 7 && m_writeAllPending) {
    m_writeAllPending = false;
    m_ui.writeAll->setEnabled(true);
    m_ready = true;
  }
}

void CSetupActiveSensor::OnStatus(std::uint8_t status) {
  for (int i = 0; i < 8; ++i) {
    const bool sensing = Senses(m_records[static_cast<std::size_t>(i)].unit.ssm);
    // Bit i of the status is channel i: a status of 0x05 lights the red lamp on channels 0 and 2
    // and the dark lamp on the other sensing channels; Port Mode rows show neither.
    const bool signal = (status & (1u << i)) != 0;
    RowOf(i).redLamp->setVisible(sensing && signal);
    RowOf(i).darkLamp->setVisible(sensing && !signal);
  }
  // The calibration is fed the same status byte that the lamps use, and its answer decides the
  // next step.
  if (m_calibration.Running()) OnCalibrationAction(m_calibration.OnStatus(status));
}

// --- calibration ----------------------------------------------------------------------------

void CSetupActiveSensor::StartCalibration(int channel, CSensorCalibration::Kind kind) {
  const CSensorCalibration::Action first = m_calibration.Start(channel, kind);
  // The slider stays disabled during the search, so the user cannot move the level under test.
  RowOf(channel).slider->setEnabled(false);
  PostCalibrationLevel(first.level);
}

void CSetupActiveSensor::OnCalibrationAction(const CSensorCalibration::Action& action) {
  const int channel = m_calibration.Channel();
  switch (action.type) {
    case CSensorCalibration::Action::kWait: break;
    case CSensorCalibration::Action::kRequest:
      // Shown through the slider, so the auto entry's reference follows the level under test.
      ShowLevel(channel, action.level);
      PostCalibrationLevel(action.level);
      break;
    case CSensorCalibration::Action::kFinished:
      ShowLevel(channel, action.level);
      PostCalibrationLevel(action.level);
      // The check mark follows with the unit's acknowledgement of this last write.
      m_ready = true;
      break;
    case CSensorCalibration::Action::kStopped:
      // No level detected reliably; the unit keeps the last level written (3.3 V).
      m_ready = true;
      RowOf(channel).check->setVisible(true);
      RowOf(channel).set->setEnabled(true);
      break;
  }
}

void CSetupActiveSensor::PostCalibrationLevel(int level) const {
  // A video search posts one request and an audio search the other, each carrying the channel and
  // the level in tenths of a volt.
  const unsigned request =
      m_calibration.CalibrationKind() == CSensorCalibration::Kind::kVideo ? UM_SENSOR_MODE1 : UM_SENSOR_MODE2;
  Post(request, static_cast<WParam>(m_calibration.Channel()), level);
}

void CSetupActiveSensor::AbandonCalibration() {
  // The channel is read before Abandon so that row's Set can be re-enabled afterwards.
  const int channel = m_calibration.Channel();
  m_calibration.Abandon();
  // No further level is requested, so a status still on its way cannot take the engine back
  // from the tab the user turned to. The page stays usable should it be shown again unread.
  m_ready = true;
  RowOf(channel).set->setEnabled(true);
}

// --- helpers --------------------------------------------------------------------------------

void CSetupActiveSensor::ChannelModeStep(int channel) {
  const std::int32_t mode = m_records[static_cast<std::size_t>(channel)].unit.ssm;
  const std::int32_t* reference = Reference(channel, mode);
  // Modes without a reference (Port Mode, or a number without an entry) show 2.5 V.
  ShowLevel(channel, reference ? *reference : kPortModeLevel);
  const bool sensing = Senses(mode);
  // Only the three modes with a user-set reference get a movable slider; the auto modes show a
  // value but are driven by calibration.
  RowOf(channel).slider->setEnabled(mode == kVideo || mode == kAudio || mode == kTrigger);
  RowOf(channel).value->setEnabled(sensing);
  // The red lamp is hidden until the next status byte decides between dark and red.
  RowOf(channel).darkLamp->setVisible(sensing);
  RowOf(channel).redLamp->setVisible(false);
}

void CSetupActiveSensor::SelectModeEntry(int channel, std::int32_t mode) const {
  // A mode number without an entry leaves the list blank; the page keeps the number and writes
  // it back unchanged.
  RowOf(channel).mode->setCurrentIndex(mode >= kPortMode && mode <= kAudioAuto ? mode : -1);
}

void CSetupActiveSensor::ShowLevel(int channel, int level) {
  // Example: a level of 40 leaves the slider at 33, and for a sensing mode WatchSlider then stores
  // 33 in the reference and replaces the text with 3.3 V's.
  RowOf(channel).slider->setValue(level);  // outside 1..33 the slider takes the nearer end
  RowOf(channel).value->setText(LevelText(level));
  // The slider's redraw: the page takes over the position the slider shows, moved or not.
  WatchSlider(channel);
}

void CSetupActiveSensor::PostWriteAll() {
  for (std::size_t i = 0; i < m_records.size(); ++i) {
    const SensorChannelSettings& unit = m_records[i].unit;
    // The batch converts each mode with UnitMode (4 becomes 1, 5 becomes 2) while the records keep
    // the auto modes the page shows.
    m_batch[i] = SensorChannelSettings{UnitMode(unit.ssm), unit.asv, unit.asa, unit.tsm};
  }
  m_writeAllPending = true;
  m_ready = false;
  // The batch member, not a temporary, is passed because the engine reads it through the pointer
  // later.
  Post(UM_SAVE_SENSOR_ALL, 0, static_cast<LParam>(PassBuffer(m_batch.data())));
}

std::int32_t* CSetupActiveSensor::Reference(int channel, std::int32_t mode) {
  SensorChannelRecord& record = m_records[static_cast<std::size_t>(channel)];
  switch (mode) {
    // The auto modes return the page-only fields, so moving the slider in an auto mode never
    // changes asv or asa.
    case kVideo: return &record.unit.asv;
    case kAudio: return &record.unit.asa;
    case kTrigger: return &record.unit.tsm;
    case kVideoAuto: return &record.videoAuto;
    case kAudioAuto: return &record.audioAuto;
    default: return nullptr;
  }
}

void CSetupActiveSensor::HideChecks() const {
  for (const Row& row : m_ui.rows) row.check->hide();
}

void CSetupActiveSensor::EnableWrites(bool enable) const {
  for (const Row& row : m_ui.rows) row.set->setEnabled(enable);
  m_ui.writeAll->setEnabled(enable);
}

}  // namespace cv::gui
