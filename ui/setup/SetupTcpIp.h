#pragma once
// The "TCP/IP" settings tab: the unit's MAC address (shown only), host IP address, subnet mask,
// router address and TCP port as the setup engine reads them; "Apply" hands the addresses and the
// port to the engine as one record, a check mark appears beside each value the unit has
// acknowledged, and the unit then restarts with its new settings.
#include <QLineEdit>
#include <QPushButton>
#include <array>

#include "protocol/Catalogue.h"
#include "ui/setup/SetupTab.h"

namespace cv::gui {

class CIpAddressCtrl;

class CSetupTcpIp final : public CSetupTab {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 145;
  // Control ids.
  static constexpr int kMacIds[6] = {1046, 1047, 1048, 1050, 1051, 1052};
  static constexpr int kMacCheckId = 1053;
  static constexpr int kIpId = 1021;
  static constexpr int kMaskId = 1022;
  static constexpr int kGatewayId = 1023;
  static constexpr int kPortId = 1031;
  static constexpr int kIpCheckId = 1042;
  static constexpr int kMaskCheckId = 1043;
  static constexpr int kGatewayCheckId = 1044;
  static constexpr int kPortCheckId = 1045;
  static constexpr int kApplyId = 1037;

  struct Ui {
    std::array<QLineEdit*, 6> mac;
    CIpAddressCtrl* ip;
    CIpAddressCtrl* mask;
    CIpAddressCtrl* gateway;
    QLineEdit* port;
    QPushButton* apply;
    // The check marks in the order ip, mask, gateway, port, mac.
    std::array<QWidget*, 5> checks;
  };
  static const DialogTemplate& Template();
  static Ui Bind(const CControlMap& map);

  explicit CSetupTcpIp(CGuiContext& context);

  // The record the last "Apply" handed to the engine.
  const NetworkSettings& Settings() const { return m_settings; }

 protected:
  void OnBindControls(const CControlMap& map) override { m_ui = Bind(map); }
  void OnInitDialog() override;
  void OnEngineMessage(const Message& msg) override;

 private:
  void OnApply();
  static void ShowAddress(CIpAddressCtrl& control, std::string_view hex);
  void HideChecks() const;
  void EnableApply(bool enable) const;

  Ui m_ui{};
  // Read by the engine while it writes, so it lives as long as the tab.
  NetworkSettings m_settings{};
};

}  // namespace cv::gui
