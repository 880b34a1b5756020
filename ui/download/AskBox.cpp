/*
 * Asks the user a yes/no question without blocking: the box is window-modal over parent, deletes
 * itself when closed, and is returned so the caller can raise or close it.
 */
#include "ui/download/AskBox.h"

#include <QPushButton>

namespace cv::gui {

QMessageBox* AskAsync(QWidget* parent, const QString& title, const QString& text, const QString& yesText,
                      const QString& noText, std::function<void()> onYes) {
  auto* box = new QMessageBox(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::WindowModal);
  QPushButton* yes = box->addButton(yesText, QMessageBox::YesRole);
  QPushButton* no = box->addButton(noText, QMessageBox::NoRole);
  box->setDefaultButton(no);
  box->setEscapeButton(no);
  box->setAccessibleName(title);
  // yes is captured so the clicked button can be matched; Escape and the close box answer with no,
  // so onYes is skipped for them.
  QObject::connect(box, &QMessageBox::buttonClicked, box, [yes, onYes = std::move(onYes)](QAbstractButton* button) {
    if (button == yes && onYes) onYes();
  });
  box->open();
  return box;
}

}  // namespace cv::gui
