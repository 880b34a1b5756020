#include "ui/setup/SetupWizard.h"

#include "ui/setup/SetupSub1.h"
#include "ui/setup/SetupSub2.h"

namespace cv::gui {

CSetupMain* MakeSetupWizard(CGuiContext& context, QWidget* parent) {
  auto* frame = new CSetupMain(context, parent);
  frame->AddPage(new CSetupSub1(context));
  frame->AddPage(new CSetupSub2(context));
  return frame;
}

}  // namespace cv::gui
