#pragma once
// The main window's small fixed dialogs: the about box and the support sheet.
#include "ProgramVersion.h"
#include "gui/TemplateDialog.h"

namespace cv::gui {

class CAboutDlg final : public CTemplateDialog {
  Q_OBJECT

 public:
  static constexpr const char* kVersionLine = "Corvane Device Manager Version " CV_PROGRAM_VERSION;
  explicit CAboutDlg(QWidget* parent = nullptr);
};

class CSupportDlg final : public CTemplateDialog {
  Q_OBJECT

 public:
  explicit CSupportDlg(QWidget* parent = nullptr);
};

}  // namespace cv::gui
