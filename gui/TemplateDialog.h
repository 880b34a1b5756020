#pragma once
// A fixed-size white dialog built from its template, for the small boxes of the program; its
// buttons with ids 1 and 2 end it with their id.
#include <QDialog>

#include "gui/DialogTemplate.h"

namespace cv::gui {

class CTemplateDialog : public QDialog {
  Q_OBJECT

 public:
  CTemplateDialog(const DialogTemplate& tmpl, QWidget* parent);
  const CControlMap& Controls() const { return m_controls; }

 protected:
  CDialogUnits m_units;
  CControlMap m_controls;
};

}  // namespace cv::gui
