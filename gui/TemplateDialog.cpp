#include "gui/TemplateDialog.h"

#include <QPushButton>

namespace cv::gui {

CTemplateDialog::CTemplateDialog(const DialogTemplate& tmpl, QWidget* parent)
    : QDialog(parent), m_units(DialogFont()) {
  m_controls = BuildControls(*this, tmpl, m_units);
  MakeWhite(*this);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  // Boxes that end with one button have no id 2.
  for (const int id : {1, 2}) {
    if (auto* button = qobject_cast<QPushButton*>(m_controls.Widget(id))) {
      connect(button, &QPushButton::clicked, this, [this, id] { done(id); });
    }
  }
}

}  // namespace cv::gui
