#pragma once
// The "I/O Port/Sensor" tab: how each of the eight I/O ports works as an input (plain port, or a
// sensor detecting video, audio or a trigger against a reference voltage), a lamp per port that
// follows the unit's detection state, and an automatic search for a video or audio reference.
//
// The engine reads a channel's record (or the batch of all eight) through a pointer when it
// builds each write command; both live as long as the page.
#include <QComboBox>
#include <QHideEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <array>
#include <cstdint>

#include "ui/common/QuestDlg.h"
#include "protocol/Catalogue.h"
#include "protocol/SensorCalibration.h"
#include "ui/setup/SetupTab.h"

namespace cv::gui {

// Sensor modes: the entries of a channel's mode list. The page writes the two auto modes to the
// unit as video (1) and audio (2).
enum SensorMode : std::int32_t {
  kPortMode = 0,
  kVideo = 1,
  kAudio = 2,
  kTrigger = 3,
  kVideoAuto = 4,
  kAudioAuto = 5,
};

// One channel as the page holds it. The first four integers are what the engine writes
// (mode, video, audio and trigger reference); the auto references are the page's own.
struct SensorChannelRecord {
  SensorChannelSettings unit{kPortMode, 4, 5, 25};
  std::int32_t videoAuto = 1;
  std::int32_t audioAuto = 1;
};

class CSetupActiveSensor final : public CSetupTab {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 152;
  // Per-row ids indexed by channel 0..7.
  static constexpr int kSliderIds[8] = {1033, 1034, 1035, 1036, 1037, 1038, 1039, 1040};
  static constexpr int kValueIds[8] = {1009, 1010, 1011, 1012, 1013, 1014, 1015, 1016};
  static constexpr int kModeIds[8] = {1046, 1048, 1049, 1050, 1051, 1052, 1053, 1054};
  static constexpr int kSetIds[8] = {1021, 1023, 1025, 1027, 1029, 1031, 1041, 1043};
  static constexpr int kCheckIds[8] = {1056, 1057, 1058, 1059, 1060, 1061, 1062, 1063};
  static constexpr int kDarkLampIds[8] = {1064, 1065, 1066, 1067, 1068, 1069, 1070, 1071};
  static constexpr int kRedLampIds[8] = {1072, 1073, 1074, 1075, 1076, 1077, 1078, 1079};
  static constexpr int kTopModeId = 1047;
  static constexpr int kWriteAllId = 1045;
  static constexpr int kDefaultAllId = 1055;

  // One row per I/O port, indexed by channel 0..7.
  struct Row {
    QComboBox* mode;
    QSlider* slider;
    QLineEdit* value;
    QPushButton* set;
    QWidget* check;
    QWidget* darkLamp;
    QWidget* redLamp;
  };
  struct Ui {
    std::array<Row, 8> rows;
    QComboBox* topMode;
    QPushButton* writeAll;
    QPushButton* defaultAll;
  };
  static const DialogTemplate& Template();
  static Ui Bind(const CControlMap& map);

  explicit CSetupActiveSensor(CGuiContext& context);

  // Shows channel's mode and references as given and presses its "Set", as a user would;
  // nothing happens before the unit's values are shown.
  void SetAndWrite(int channel, const SensorChannelSettings& settings);

 protected:
  void OnBindControls(const CControlMap& map) override { m_ui = Bind(map); }
  void OnInitDialog() override;
  void OnEngineMessage(const Message& msg) override;
  // Leaving the tab abandons a calibration under way: the engine turns to the other tab.
  void hideEvent(QHideEvent* event) override;

 private:
  // User operations.
  void OnModePicked(int channel);
  void OnTopModePicked();
  void OnSet(int channel);
  void OnWriteAll();
  void OnDefaultAll();
  void ApplyDefaults();
  void WatchSlider(int channel);

  // Engine notifications.
  void OnTabSelected();
  void OnModeValue(int channel, std::int32_t mode);
  void OnSaved(int channel);
  void OnStatus(std::uint8_t status);

  // Calibration.
  void StartCalibration(int channel, CSensorCalibration::Kind kind);
  void OnCalibrationAction(const CSensorCalibration::Action& action);
  void PostCalibrationLevel(int level) const;
  void AbandonCalibration();

  void ChannelModeStep(int channel);
  void SelectModeEntry(int channel, std::int32_t mode) const;
  void ShowLevel(int channel, int level);
  void PostWriteAll();
  std::int32_t* Reference(int channel, std::int32_t mode);
  const Row& RowOf(int channel) const { return m_ui.rows[static_cast<std::size_t>(channel)]; }
  void HideChecks() const;
  void EnableWrites(bool enable) const;

  Ui m_ui{};
  std::array<SensorChannelRecord, 8> m_records{};
  std::array<SensorChannelSettings, 8> m_batch{};
  bool m_writeAllPending = false;
  bool m_ready = false;
  CSensorCalibration m_calibration;
  QPointer<CQuestDlg> m_question;
};

}  // namespace cv::gui
