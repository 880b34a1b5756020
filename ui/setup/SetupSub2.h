#pragma once
// The Device Setup wizard's second page: the settings tabs. The set of tabs follows the unit's
// model, known from the device name the engine hands over when the page registers; the tab shown
// is reported to the engine after each (re)connection and on every tab change, and the engine
// then reads that tab's values.
#include <string>

#include "gui/GuiContext.h"
#include "gui/NewWizPage.h"

namespace cv::gui {

class CMainTabCtrl;

class CSetupSub2 final : public CNewWizPage {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 143;
  static constexpr int kTabCtrlId = 1034;

  struct Ui {
    QWidget* tabPlace;
  };
  static const DialogTemplate& Template();
  static Ui Bind(const CControlMap& map) { return {map.Bind<QWidget>(kTabCtrlId)}; }

  explicit CSetupSub2(CGuiContext& context);

  // Null until the page has been shown once.
  CMainTabCtrl* TabCtrl() const { return m_tabs; }
  const std::string& DeviceName() const { return m_deviceName; }

 protected:
  void OnBindControls(const CControlMap& map) override { m_ui = Bind(map); }
  void OnInitDialog() override;
  void OnEngineMessage(const Message& msg) override;
  // The tabs leave the message loop before the engine stops.
  void OnPageDestroy() override;

 private:
  CGuiContext& m_context;
  Ui m_ui{};
  std::string m_deviceName;
  CMainTabCtrl* m_tabs = nullptr;  // a child of the page
};

}  // namespace cv::gui
