#pragma once
// The "Status" tab: the live mode of each I/O port, the relays and the IR sensor. It writes
// nothing; while it is shown the engine reads the unit over and over (its poll restarts itself
// after each cycle) and the boxes follow. A CV3100 has six ports, one relay and no IR sensor:
// the rest is hidden.
#include <QLineEdit>
#include <array>
#include <string>

#include "ui/setup/SetupTab.h"

namespace cv::gui {

class CSetupStatus final : public CSetupTab {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 154;
  static constexpr int kPortIds[8] = {1009, 1010, 1011, 1012, 1013, 1014, 1015, 1016};
  static constexpr int kRelay1Id = 1017;
  static constexpr int kRelay2Id = 1018;
  static constexpr int kIrSensorId = 1019;
  static constexpr int kPort7LabelId = 1059;
  static constexpr int kPort8LabelId = 1058;
  static constexpr int kRelay2LabelId = 1060;
  static constexpr int kIrSensorLabelId = 1061;

  struct Ui {
    std::array<QLineEdit*, 8> ports;
    QLineEdit* relay1;
    QLineEdit* relay2;
    QLineEdit* irSensor;
    // What a CV3100 does not have.
    QWidget* port7Label;
    QWidget* port8Label;
    QWidget* relay2Label;
    QWidget* irSensorLabel;
  };
  static const DialogTemplate& Template();
  static Ui Bind(const CControlMap& map);

  explicit CSetupStatus(CGuiContext& context);

 protected:
  void OnBindControls(const CControlMap& map) override { m_ui = Bind(map); }
  void OnInitDialog() override;
  void OnEngineMessage(const Message& msg) override;

 private:
  void ShowModel();
  static void SetBox(QLineEdit& box, const QString& text);

  Ui m_ui{};
  // The unit's device name, received after the registration; it decides the model.
  std::string m_deviceName;
};

}  // namespace cv::gui
