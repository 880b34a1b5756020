#pragma once
// The "TCP/IP" settings tab: the unit's MAC address (shown only), host IP address, subnet mask,
// router address and TCP port as the setup engine reads them; "Apply" hands the addresses and the
// port to the engine as one record, a check mark appears beside each value the unit has
// acknowledged, and the unit then restarts with its new settings.
#include "protocol/Catalogue.h"
#include "ui/setup/SetupTab.h"

namespace cv::gui {

class CSetupTcpIp final : public CSetupTab {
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

  explicit CSetupTcpIp(CGuiContext& context);

  // The record the last "Apply" handed to the engine.
  const NetworkSettings& Settings() const { return m_settings; }

 protected:
  void OnInitDialog() override;
  void OnEngineMessage(const Message& msg) override;

 private:
  void OnApply();
  void ShowAddress(int id, std::string_view hex) const;
  void ShowCheck(int id, bool shown) const;
  void HideChecks() const;
  void EnableApply(bool enable) const;

  // Read by the engine while it writes, so it lives as long as the tab.
  NetworkSettings m_settings{};
};

}  // namespace cv::gui
