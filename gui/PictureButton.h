#pragma once
// A button drawn entirely by its two pictures: the normal one, and the pressed one while the
// mouse or the keyboard holds it down. Its caption is not drawn; it names the button for screen
// readers and tests.
#include <QAbstractButton>
#include <QPixmap>
#include <QString>

namespace cv::gui {

class CPictureButton final : public QAbstractButton {
  Q_OBJECT

 public:
  CPictureButton(const QString& caption, QString normalPicture, QString pressedPicture, QWidget* parent);

  QSize sizeHint() const override { return size(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  // Enter and Return press it, as Space does: it is the window's only kind of button.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Drawn once per size and pixel ratio, not on every paint.
  const QPixmap& Picture(bool pressed);

  QString m_normal;
  QString m_pressed;
  QPixmap m_drawn[2];
};

}  // namespace cv::gui
