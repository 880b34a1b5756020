#include "ui/download/DownloadMain.h"

namespace cv::gui {
namespace {

constexpr ControlSpec kControls[] = {
    {CNewWizDialog::kPlaceholderId, Ctl::kPlaceholder, "", 7, 7, 306, 198},
    {0, Ctl::kLabel, "Status : ", 14, 217, 0, 0, CDownloadMain::kStatusId},
    {CDownloadMain::kStatusId, Ctl::kLabel, "", 45, 217, 268, 8},
    {0, Ctl::kGroup, "", 7, 228, 306, 27},
    {CNewWizDialog::kBackId, Ctl::kButton, "< Back", 22, 237, 50, 14},
    {CNewWizDialog::kNextId, Ctl::kButton, "Next >", 79, 237, 50, 14},
    {CNewWizDialog::kFinishId, Ctl::kButton, "Finish", 142, 237, 50, 14},
    {CNewWizDialog::kCancelId, Ctl::kButton, "Cancel", 257, 237, 50, 14},
};
constexpr DialogTemplate kTemplate{CDownloadMain::kTemplateId, "Firmware Download Wizard", 320, 259, kControls};

}  // namespace

CDownloadMain::CDownloadMain(CGuiContext& context, QWidget* parent)
    : CNewWizDialog(kTemplate, kStatusId, parent),
      m_context(context),
      m_engine(context.loop, *this, m_serial, m_tcp, context.ports) {}

CDownloadMain::~CDownloadMain() {
  DestroyPages();
  m_engine.Stop();
}

void CDownloadMain::OnInitFrame() {
  m_engine.Start();
  SetEngine(&m_context.loop, m_engine.Window());
  CNewWizDialog::OnInitFrame();
}

void CDownloadMain::OnFrameDestroy() { m_engine.Stop(); }

void CDownloadMain::CancelCommand() { done(0); }

}  // namespace cv::gui
