#include "ui/setup/SetupSub2.h"

#include "gui/NewWizDialog.h"
#include "msg/Messages.h"
#include "protocol/Catalogue.h"
#include "ui/setup/MainTabCtrl.h"

namespace cv::gui {
namespace {

// The tab control's place; the control itself is made by the page (it owns the tab pages).
constexpr ControlSpec kControls[] = {
    {CSetupSub2::kTabCtrlId, Ctl::kPlaceholder, "", 7, 7, 286, 220},
};
constexpr DialogTemplate kTemplate{CSetupSub2::kTemplateId, "", 300, 234, kControls};

}  // namespace

const DialogTemplate& CSetupSub2::Template() { return kTemplate; }

CSetupSub2::CSetupSub2(CGuiContext& context) : CNewWizPage(kTemplate), m_context(context) {}

void CSetupSub2::OnInitDialog() {
  m_tabs = new CMainTabCtrl(m_context, Frame()->EngineWindow(), Units(), this);
  m_tabs->setGeometry(m_ui.tabPlace->geometry());
  MakeWhite(*m_tabs);
  Post(UM_REG_TAB_HOST, Window());
}

void CSetupSub2::OnEngineMessage(const Message& msg) {
  switch (msg.id) {
    case UM_DEVICE_NAME:
      if (m_tabs->Count() != 0) break;  // the set is chosen once per wizard run
      m_deviceName = ReplyText(msg.wParam);
      m_tabs->BuildTabs(IsCv3100(m_deviceName) ? 3 : 7);
      break;
    case UM_UNIT_ANSWERED:
      // After each (re)connection: the engine reads the values of the tab shown.
      if (const int number = m_tabs->EngineNumber(m_tabs->currentIndex()); number >= 0) {
        Post(UM_TAB_SELECTED, static_cast<WParam>(number));
      }
      break;
    default:
      // A new link type (1284) and a lost unit (1047) change nothing here.
      break;
  }
}

void CSetupSub2::OnPageDestroy() {
  if (m_tabs) m_tabs->DetachTabs();
}

}  // namespace cv::gui
