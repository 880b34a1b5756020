#pragma once
// The main window's small fixed dialogs: the about box, the support sheet and the "Default
// Setting" confirmation box.
#include <QDialog>

#include "app/DialogTemplate.h"

namespace cv::gui {

// A fixed-size white dialog built from its template; its buttons with ids 1 and 2 end it with
// their id.
class CTemplateDialog : public QDialog {
 public:
  CTemplateDialog(const DialogTemplate& tmpl, QWidget* parent);
  const CControlMap& Controls() const { return m_controls; }

 protected:
  CDialogUnits m_units;
  CControlMap m_controls;
};

class CAboutDlg final : public CTemplateDialog {
 public:
  static constexpr const char* kVersionLine = "Corvane Device Manager Version 1.09";
  explicit CAboutDlg(QWidget* parent = nullptr);
};

class CSupportDlg final : public CTemplateDialog {
 public:
  explicit CSupportDlg(QWidget* parent = nullptr);
};

// Returns 1 for "Okay", 2 for "Cancel" and for the close box; the caller acts only on 1.
class CQuestDlg final : public CTemplateDialog {
 public:
  static constexpr int kOkay = 1;
  static constexpr int kCancel = 2;
  explicit CQuestDlg(QWidget* parent = nullptr);

 protected:
  void reject() override { done(kCancel); }
};

}  // namespace cv::gui
