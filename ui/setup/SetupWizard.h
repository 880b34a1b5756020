#pragma once
// Builds a Device Setup wizard: the frame, the unit page and the tab page, in order.
#include "gui/GuiContext.h"
#include "ui/setup/SetupMain.h"

namespace cv::gui {

CSetupMain* MakeSetupWizard(CGuiContext& context, QWidget* parent);

}  // namespace cv::gui
