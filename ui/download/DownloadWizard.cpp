#include "ui/download/DownloadWizard.h"

namespace cv::gui {

CDownloadMain* MakeDownloadWizard(CGuiContext& context, QWidget* parent) {
  auto* frame = new CDownloadMain(context, parent);
  return frame;
}

}  // namespace cv::gui
