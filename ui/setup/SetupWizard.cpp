#include "ui/setup/SetupWizard.h"

namespace cv::gui {

CSetupMain* MakeSetupWizard(CGuiContext& context, QWidget* parent) {
  auto* frame = new CSetupMain(context, parent);
  return frame;
}

}  // namespace cv::gui
