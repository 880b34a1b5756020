#pragma once
// The first page of the download wizard: how the unit is connected (USB or TCP/IP, with the
// TCP/IP connection dialog), and which unit the engine has found.
#include <QPointer>
#include <string>

#include "app/GuiContext.h"
#include "app/NewWizPage.h"
#include "link/dialog/TcpIpConnectionDlg.h"

namespace cv::gui {

class CDownloadSub1 : public CNewWizPage {
 public:
  static constexpr int kTemplateId = 130;
  static constexpr int kTitleId = 1004;
  static constexpr int kPortId = 1005;
  static constexpr int kReconnectId = 1025;
  static constexpr int kDeviceId = 1007;
  static constexpr int kBootVersionId = 1008;

  static constexpr int kUsbItem = 0;
  static constexpr int kTcpIpItem = 1;

  explicit CDownloadSub1(CGuiContext& context);

  // The TCP/IP connection dialog while it is open.
  CTcpIpConnectionDlg* ConnectionDialog() const { return m_dialog; }

 protected:
  void OnInitDialog() override;
  void OnEngineMessage(const Message& msg) override;

 private:
  void OnPortChosen(int index);
  void OnReconnect();
  // Opens the dialog over the wizard; when it has closed, the link type is announced if asked.
  void RunConnectionDialog(bool announceLinkType);

  CGuiContext& m_context;
  std::string m_deviceName;
  std::string m_unitName;
  QPointer<CTcpIpConnectionDlg> m_dialog;
};

}  // namespace cv::gui
