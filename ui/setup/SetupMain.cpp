#include "ui/setup/SetupMain.h"

#ifndef CV_VERSION
#define CV_VERSION "0"
#endif

namespace cv::gui {
namespace {

constexpr ControlSpec kControls[] = {
    {CNewWizDialog::kPlaceholderId, Ctl::kPlaceholder, "", 7, 7, 306, 231},
    {0, Ctl::kLabel, "Status : ", 13, 242, 0, 0, CSetupMain::kStatusId},
    {CSetupMain::kStatusId, Ctl::kLabel, "", 43, 242, 245, 8},
    {CNewWizDialog::kBackId, Ctl::kButton, "< Back", 20, 260, 50, 14},
    {CNewWizDialog::kNextId, Ctl::kButton, "Next >", 77, 260, 50, 14},
    {CNewWizDialog::kFinishId, Ctl::kButton, "Finish", 132, 260, 50, 14},
    {CNewWizDialog::kCancelId, Ctl::kButton, "Done", 252, 260, 50, 14},
};
constexpr DialogTemplate kTemplate{CSetupMain::kTemplateId, "Device Setup", 320, 281, kControls};

}  // namespace

CSetupMain::CSetupMain(CGuiContext& context, QWidget* parent)
    : CNewWizDialog(kTemplate, kStatusId, parent),
      m_context(context),
      m_supportLog(std::string("cvmanager ") + CV_VERSION),
      m_engine(context.loop, *this, m_serial, m_tcp, context.ports) {
  Button(kFinishId)->hide();
  m_engine.SetTraceHook(m_supportLog.Hook());
}

void CSetupMain::SetStatusText(const std::string& text) {
  CNewWizDialog::SetStatusText(text);
  m_supportLog.Status(text);
}

CSetupMain::~CSetupMain() {
  DestroyPages();
  m_engine.Stop();
}

void CSetupMain::OnInitFrame() {
  m_engine.Start();
  SetEngine(&m_context.loop, m_engine.Window());
  CNewWizDialog::OnInitFrame();
}

void CSetupMain::OnFrameDestroy() { m_engine.Stop(); }

}  // namespace cv::gui
