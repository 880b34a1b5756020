/*
 * Builds the Device Setup wizard: adds the unit page, then the tab page, to the frame, and ties
 * all three together through a transfer object the frame owns.
 */
#include "ui/setup/SetupWizard.h"

#include "ui/setup/SettingsTransfer.h"
#include "ui/setup/SetupSub1.h"
#include "ui/setup/SetupSub2.h"

namespace cv::gui {

CSetupMain* MakeSetupWizard(CGuiContext& context, QWidget* parent) {
  auto* frame = new CSetupMain(context, parent);
  auto* unitPage = new CSetupSub1(context);
  auto* tabPage = new CSetupSub2(context);
  frame->AddPage(unitPage);
  frame->AddPage(tabPage);
  new CSettingsTransfer(context, *frame, *unitPage, *tabPage);  // a child of the frame
  return frame;
}

}  // namespace cv::gui
