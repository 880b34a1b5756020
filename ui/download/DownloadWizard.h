#pragma once
// Builds a Firmware Download wizard: the frame and its three pages, in order.
#include "gui/GuiContext.h"
#include "ui/download/DownloadMain.h"

namespace cv::gui {

CDownloadMain* MakeDownloadWizard(CGuiContext& context, QWidget* parent);

}  // namespace cv::gui
