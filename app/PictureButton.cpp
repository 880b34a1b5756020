/*
 * Draws a button entirely from artwork: one picture normally and another while it is held down,
 * plus the style's focus rectangle when it has keyboard focus.
 */
#include "app/PictureButton.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include "app/Artwork.h"

namespace cv::gui {

CPictureButton::CPictureButton(const QString& caption, QString normalPicture, QString pressedPicture,
                               QWidget* parent)
    : QAbstractButton(parent), m_normal(std::move(normalPicture)), m_pressed(std::move(pressedPicture)) {
  setText(caption);
  setAccessibleName(caption);
  // StrongFocus lets both Tab and clicks give the button focus, which the focus rectangle in
  // paintEvent relies on.
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
}

void CPictureButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QString& picture = isDown() ? m_pressed : m_normal;
  // The picture is scaled to the whole button at the device pixel ratio; isDown() is true while
  // the mouse or Space holds it pressed.
  painter.drawPixmap(rect(), ArtworkPixmap(picture, size(), devicePixelRatioF()));
  if (hasFocus()) {
    QStyleOptionFocusRect option;
    option.initFrom(this);
    // Inset by two pixels so the focus rectangle sits inside the artwork's edge.
    option.rect = rect().adjusted(2, 2, -2, -2);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
  }
}

}  // namespace cv::gui
