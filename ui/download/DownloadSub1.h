#pragma once
// The first page of the download wizard: how the unit is connected (USB or TCP/IP, with the
// TCP/IP connection dialog), and which unit the engine has found.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <string>

#include "gui/GuiContext.h"
#include "gui/AccessibleControls.h"
#include "gui/NewWizPage.h"
#include "ui/common/NoUnitHint.h"
#include "ui/connection/ConnectionDialogSlot.h"

namespace cv::gui {

class CDownloadSub1 : public CNewWizPage {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 130;
  static constexpr int kTitleId = 1004;
  static constexpr int kPortId = 1005;
  static constexpr int kReconnectId = 1025;
  static constexpr int kDeviceId = 1007;
  static constexpr int kBootVersionId = 1008;
  static constexpr int kPlaceId = 1040;
  static constexpr int kHintId = 1041;
  static constexpr int kDetailsId = 1042;

  static constexpr int kUsbItem = 0;
  static constexpr int kTcpIpItem = 1;

  struct Ui {
    QComboBox* port;
    QPushButton* reconnect;
    QComboBox* device;
    QLineEdit* bootVersion;
    CStatusLine* place;
    CStatusLine* hint;
    QPushButton* details;
  };
  static const DialogTemplate& Template();
  static Ui Bind(const CControlMap& map) {
    return {map.Bind<QComboBox>(kPortId), map.Bind<QPushButton>(kReconnectId), map.Bind<QComboBox>(kDeviceId),
            map.Bind<QLineEdit>(kBootVersionId), map.Bind<CStatusLine>(kPlaceId),
            map.Bind<CStatusLine>(kHintId), map.Bind<QPushButton>(kDetailsId)};
  }

  explicit CDownloadSub1(CGuiContext& context);

  // The TCP/IP connection dialog while it is open.
  CTcpIpConnectionDlg* ConnectionDialog() const { return m_dialog.Dialog(); }
  // The hint shown when no unit answers (null before the page is initialised).
  CNoUnitHint* Hint() const { return m_hint; }

 protected:
  void OnBindControls(const CControlMap& map) override { m_ui = Bind(map); }
  void OnInitDialog() override;
  void OnEngineMessage(const Message& msg) override;

 private:
  void OnPortChosen(int index);
  void OnReconnect();

  CGuiContext& m_context;
  Ui m_ui{};
  std::string m_deviceName;
  std::string m_unitName;
  CConnectionDialogSlot m_dialog;
  CNoUnitHint* m_hint = nullptr;
};

}  // namespace cv::gui
