#pragma once
// The program's pictures: SVG files in the "art" resource, drawn at the size they are shown and
// at the screen's pixel ratio, so they stay sharp on a 2x display.
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace cv::gui {

// The resource drawn to fill logicalSize (keeping its proportions, centred); an empty pixmap
// when the resource is missing (the control then stays blank, nothing is reported).
QPixmap ArtworkPixmap(const QString& resource, QSize logicalSize, qreal devicePixelRatio);
// The picture's own size as drawn in the SVG (its view box).
QSize ArtworkSize(const QString& resource);

// The application icon (":/art/icon.svg") at the usual sizes.
QIcon AppIcon();

}  // namespace cv::gui
