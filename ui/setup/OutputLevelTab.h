#pragma once
// The page behind the three output-voltage tabs (I/O IR, I/O RS232, I/O Trigger): per I/O port a
// slider, the level text, a preset button, "Set" and a check mark shown once the unit has
// acknowledged the written level, plus "ALL" to preset and "ALL" to write all eight ports. The
// tabs differ only in the constants of their OutputTabMember.
//
// The engine reads the page's levels array when it builds each write command, so a slider moved
// during a write of all ports changes what goes out for the ports not yet written.
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <array>
#include <cstdint>

#include "ui/setup/SetupTab.h"

namespace cv::gui {

struct OutputTabMember {
  int templateId;
  int minLevel;  // slider range in tenths of a volt
  int maxLevel;
  const char* scaleLow;   // captions at the ends of the first slider
  const char* scaleHigh;
  const char* presetCaption;
  int presetLevel;
  // Requests to the engine.
  unsigned registration;
  unsigned saveOne;
  unsigned saveAll;
  // Notifications from the engine.
  unsigned tabShown;
  unsigned value;
  unsigned saved;
  // "Set" and write "ALL" start disabled and wait for the unit's values.
  bool writeDisabledAtCreation;
};

class COutputLevelTab : public CSetupTab {
  Q_OBJECT

 public:
  // Control ids, the same in the three templates; per-row ids are indexed by channel 0..7.
  static constexpr int kSliderIds[8] = {1033, 1034, 1035, 1036, 1037, 1038, 1039, 1040};
  static constexpr int kValueIds[8] = {1009, 1010, 1011, 1012, 1013, 1014, 1015, 1016};
  static constexpr int kCheckIds[8] = {1046, 1047, 1048, 1049, 1050, 1051, 1052, 1053};
  static constexpr int kPresetIds[8] = {1020, 1022, 1024, 1026, 1028, 1030, 1032, 1042};
  static constexpr int kSetIds[8] = {1021, 1023, 1025, 1027, 1029, 1031, 1041, 1043};
  static constexpr int kPresetAllId = 1044;
  static constexpr int kWriteAllId = 1045;

  // One row per I/O port, indexed by channel 0..7.
  struct Row {
    QSlider* slider;
    QLineEdit* value;
    QWidget* check;
    QPushButton* preset;
    QPushButton* set;
  };
  struct Ui {
    std::array<Row, 8> rows;
    QPushButton* presetAll;
    QPushButton* writeAll;
  };
  static const DialogTemplate& Template(const OutputTabMember& member);
  static Ui Bind(const CControlMap& map);

  COutputLevelTab(const OutputTabMember& member, CGuiContext& context);

  // Puts channel's slider at level and presses its "Set", as a user would; nothing happens
  // before the unit's values are shown.
  void SetAndWrite(int channel, int level);

 protected:
  void OnBindControls(const CControlMap& map) override { m_ui = Bind(map); }
  void OnInitDialog() override;
  void OnEngineMessage(const Message& msg) override;

 private:
  void WatchSlider(int channel);
  void Preset(int channel);
  void PresetAll();
  void WriteOne(int channel);
  void WriteAll();
  void OnTabShown();
  void OnValue(int channel, int level);
  void OnSaved(int channel);
  void ShowCheck(int channel, bool show) const;
  void EnableWrites(bool enable) const;
  LParam LevelsParam() const;

  const OutputTabMember& m_member;
  Ui m_ui{};
  // Read by the engine through a pointer for as long as the page lives.
  std::array<std::int32_t, 8> m_levels{};
  // The unit's eight values have been shown (or the last write of all ports acknowledged);
  // until then "Set" and write "ALL" do nothing.
  bool m_ready = false;
};

}  // namespace cv::gui
