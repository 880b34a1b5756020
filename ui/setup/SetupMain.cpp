/*
 * Lays out the Device Setup frame: a placeholder area where the wizard pages appear, a "Status :"
 * line whose text the frame updates through kStatusId, and Back, Next, Finish and a Cancel button
 * labelled "Done". The constructor hands this template and the status id to the engine frame and
 * then hides Finish.
 */
#include "ui/setup/SetupMain.h"

namespace cv::gui {
namespace {

constexpr ControlSpec kControls[] = {
    {CNewWizDialog::kPlaceholderId, Ctl::kPlaceholder, "", 7, 7, 306, 231},
    {0, Ctl::kLabel, QT_TRANSLATE_NOOP("Window", "Status : "), 13, 242, 0, 0, CSetupMain::kStatusId},
    {CSetupMain::kStatusId, Ctl::kStatus, "", 43, 242, 245, 8},
    {CNewWizDialog::kBackId, Ctl::kButton, QT_TRANSLATE_NOOP("Window", "< Back"), 20, 260, 50, 14},
    {CNewWizDialog::kNextId, Ctl::kButton, QT_TRANSLATE_NOOP("Window", "Next >"), 77, 260, 50, 14},
    {CNewWizDialog::kFinishId, Ctl::kButton, QT_TRANSLATE_NOOP("Window", "Finish"), 132, 260, 50, 14},
    {CNewWizDialog::kCancelId, Ctl::kButton, QT_TRANSLATE_NOOP("Window", "Done"), 252, 260, 50, 14},
};
constexpr DialogTemplate kTemplate{CSetupMain::kTemplateId, QT_TRANSLATE_NOOP("Window", "Device Setup"), 320, 281, kControls};

}  // namespace

const DialogTemplate& CSetupMain::Template() { return kTemplate; }

CSetupMain::CSetupMain(CGuiContext& context, QWidget* parent)
    : CEngineFrame(kTemplate, kStatusId, context, parent) {
  Button(kFinishId)->hide();
}

}  // namespace cv::gui
