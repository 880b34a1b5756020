#pragma once
// The "Default Setting" confirmation box the sensor tab asks before it writes the defaults.
#include "gui/TemplateDialog.h"

namespace cv::gui {

// Ends with 1 for "Okay", 2 for "Cancel" and for the close box; the caller acts only on 1.
class CQuestDlg final : public CTemplateDialog {
  Q_OBJECT

 public:
  static constexpr int kOkay = 1;
  static constexpr int kCancel = 2;
  explicit CQuestDlg(QWidget* parent = nullptr);

 protected:
  void reject() override { done(kCancel); }
};

}  // namespace cv::gui
