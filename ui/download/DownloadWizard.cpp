#include "ui/download/DownloadWizard.h"

#include "ui/download/DownloadSub1.h"
#include "ui/download/DownloadSub2.h"
#include "ui/download/DownloadSub3.h"

namespace cv::gui {

CDownloadMain* MakeDownloadWizard(CGuiContext& context, QWidget* parent) {
  auto* frame = new CDownloadMain(context, parent);
  auto* connection = new CDownloadSub1(context);
  auto* file = new CDownloadSub2(context);
  auto* progress = new CDownloadSub3();
  // The progress page tells the bytes sent against the size of the image the file page holds.
  progress->SetImageBytesSource([file] { return file->ImageBytes(); });
  frame->AddPage(connection, CDownloadSub1::kTemplateId);
  frame->AddPage(file, CDownloadSub2::kTemplateId);
  frame->AddPage(progress, CDownloadSub3::kTemplateId);
  return frame;
}

}  // namespace cv::gui
