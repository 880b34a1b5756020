#include "ui/setup/SetupMain.h"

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

const DialogTemplate& CSetupMain::Template() { return kTemplate; }

CSetupMain::CSetupMain(CGuiContext& context, QWidget* parent)
    : CEngineFrame(kTemplate, kStatusId, context, parent) {
  Button(kFinishId)->hide();
}

}  // namespace cv::gui
