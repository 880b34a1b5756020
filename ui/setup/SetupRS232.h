#pragma once
// The "RS232/IR" settings tab ("ZigBee RS232" for a CV3100): the control mode of the unit's main
// RS-232 port, its five line settings and, on a CV3200, the control mode of its serial IR input.
// Each list shows "None" until the unit's value selects an entry; the line settings can be
// changed only in a control mode that uses them, and a check mark appears beside each line
// setting the unit has acknowledged.
#include <cstdint>
#include <string>

#include "protocol/Catalogue.h"
#include "ui/setup/SetupTab.h"

#include <QComboBox>
#include <QPushButton>
#include <array>

namespace cv::gui {

class CSetupRS232 final : public CSetupTab {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 149;
  // Control ids.
  static constexpr int kControlModeId = 1032;
  static constexpr int kSetControlModeId = 1021;
  static constexpr int kLineIds[5] = {1033, 1034, 1035, 1036, 1037};   // baud, data, parity, stop, flow
  static constexpr int kCheckIds[5] = {1045, 1046, 1047, 1048, 1049};
  static constexpr int kApplyId = 1039;
  static constexpr int kIrGroupId = 1056;
  static constexpr int kIrLabelId = 1057;
  static constexpr int kIrModeId = 1038;
  static constexpr int kSetIrModeId = 1022;

  struct Ui {
    QComboBox* controlMode;
    QPushButton* setControlMode;
    std::array<QComboBox*, 5> lines;  // baud, data, parity, stop, flow
    std::array<QWidget*, 5> checks;
    QPushButton* apply;
    QWidget* irGroup;
    QWidget* irLabel;
    QComboBox* irMode;
    QPushButton* setIrMode;
  };
  static const DialogTemplate& Template();
  static Ui Bind(const CControlMap& map);

  explicit CSetupRS232(CGuiContext& context);

  bool Cv3100() const { return m_cv3100; }

 protected:
  void OnBindControls(const CControlMap& map) override { m_ui = Bind(map); }
  void OnInitDialog() override;
  void OnEngineMessage(const Message& msg) override;

 private:
  void OnDeviceName(std::string_view name);
  void RunControlModeStep();
  void OnSetControlMode();
  void OnSetIrMode();
  void OnApply();
  void EnableButtons(bool enable) const;
  void HideChecks() const;

  Ui m_ui{};
  std::string m_deviceName;
  bool m_cv3100 = false;
  // R1..R5 as list positions; the engine reads them while it writes, so they live with the tab.
  std::uint8_t m_lineSettings[kRs232PropertyCount] = {};
};

}  // namespace cv::gui
