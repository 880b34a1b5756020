/*
 * Draws SVG resources into transparent pixmaps at a logical size and screen pixel ratio, keeping
 * the picture's proportions and centring it. It also reports an SVG's own size and loads the
 * application icon from its SVG.
 */
#include "gui/Artwork.h"

#include <QPainter>
#include <QSvgRenderer>

namespace cv::gui {

QPixmap ArtworkPixmap(const QString& resource, QSize logicalSize, qreal devicePixelRatio) {
  QSvgRenderer renderer(resource);
  if (!renderer.isValid() || logicalSize.isEmpty()) return {};
  const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
  // Example: a 40x40 picture in 100x50 becomes 50x50, placed at x 25, y 0; with ratio 2 the pixmap
  // holds 200x100 pixels.
  QSize drawn = renderer.defaultSize().scaled(logicalSize, Qt::KeepAspectRatio);
  QPixmap pixmap(logicalSize * ratio);
  pixmap.fill(Qt::transparent);
  pixmap.setDevicePixelRatio(ratio);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF target((logicalSize.width() - drawn.width()) / 2.0, (logicalSize.height() - drawn.height()) / 2.0,
                      drawn.width(), drawn.height());
  renderer.render(&painter, target);
  return pixmap;
}

QSize ArtworkSize(const QString& resource) {
  QSvgRenderer renderer(resource);
  return renderer.isValid() ? renderer.defaultSize() : QSize();
}

QIcon AppIcon() {
  // The SVG icon engine draws each size only when it is asked for.
  return QIcon(QStringLiteral(":/art/icon.svg"));
}

}  // namespace cv::gui
