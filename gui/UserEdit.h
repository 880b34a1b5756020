#pragma once
// An edit box for values only the program fills in (identity, clock, levels, status): every
// typed character is dropped, Backspace and control characters such as Ctrl+V included. Other
// input (moving the caret, selecting, copying with the mouse) reaches the box as usual.
#include <QKeyEvent>
#include <QLineEdit>

namespace cv::gui {

class CUserEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit CUserEdit(const QString& text = {}, QWidget* parent = nullptr) : QLineEdit(text, parent) {
    // Read-only also keeps the context menu's Paste and drag and drop from changing the text.
    setReadOnly(true);
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // Anything that produces a character (printable or control) is a typed character.
    const bool copy = event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll);
    if (!copy && (!event->text().isEmpty() || event->key() == Qt::Key_Backspace ||
                  event->key() == Qt::Key_Delete)) {
      event->accept();
      return;
    }
    QLineEdit::keyPressEvent(event);
  }
  void inputMethodEvent(QInputMethodEvent* event) override { event->accept(); }
};

}  // namespace cv::gui
