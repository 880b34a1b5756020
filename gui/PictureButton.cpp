/*
 * Paints a button entirely as a picture scaled to its rect, choosing the normal or the pressed
 * picture by isDown, and draws the style's focus rectangle 2 pixels inside the edge while the
 * button has focus. Picture keeps one pixmap per state in m_drawn and draws it again only when the
 * widget size or the device pixel ratio has changed.
 */
#include "gui/PictureButton.h"

#include <QKeyEvent>

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include "gui/Artwork.h"

namespace cv::gui {

CPictureButton::CPictureButton(const QString& caption, QString normalPicture, QString pressedPicture,
                               QWidget* parent)
    : QAbstractButton(parent), m_normal(std::move(normalPicture)), m_pressed(std::move(pressedPicture)) {
  // The caption names the button for screen readers (Qt reads a button's text).
  setText(caption);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
}

void CPictureButton::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    // animateClick shows the pressed picture briefly and then emits clicked, as Space does.
    animateClick();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

void CPictureButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(rect(), Picture(isDown()));
  if (hasFocus()) {
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = rect().adjusted(2, 2, -2, -2);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
  }
}

const QPixmap& CPictureButton::Picture(bool pressed) {
  QPixmap& drawn = m_drawn[pressed ? 1 : 0];
  const qreal ratio = devicePixelRatioF();
  // Moving the window to a screen with another pixel ratio, or resizing the button, makes the
  // cached pixmap stale, so it is drawn again at the new size and ratio.
  if (drawn.isNull() || drawn.deviceIndependentSize().toSize() != size() || drawn.devicePixelRatio() != ratio) {
    drawn = ArtworkPixmap(pressed ? m_pressed : m_normal, size(), ratio);
  }
  return drawn;
}

}  // namespace cv::gui
