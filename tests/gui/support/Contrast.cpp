/*
 * Measures how readable a window's label texts are, using the window's own render. For each
 * visible text label it counts the pixel colours inside the label's rectangle and takes the most
 * frequent one as the background. It then reports the label when no colour in that rectangle
 * reaches the minimum contrast against that background. Contrast is the WCAG ratio of relative
 * luminances, and a dark palette is provided for rendering under a dark theme.
 */
#include "support/Contrast.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <cmath>
#include <map>

namespace cv::test {
namespace {

double Luminance(const QColor& color) {
  // Linearises one sRGB channel given in 0..1, so white has luminance 1.0 and black 0.0.
  const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

}  // namespace

QPalette DarkDesktopPalette() {
  QPalette dark(QColor(0x35, 0x35, 0x35), QColor(0x2b, 0x2b, 0x2b));
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
      dark.setColor(group, role, QColor(0xee, 0xee, 0xee));
    }
    dark.setColor(group, QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
  }
  return dark;
}

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  // For example, white on black gives (1.0 + 0.05) / (0.0 + 0.05) = 21, while two equal colours
  // give 1.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::vector<std::string> LowContrastLabels(QWidget& window, double minimum) {
  const QImage image = window.grab().toImage();
  // Converts the label rectangle from widget units to image pixels, so it still lines up on
  // high-DPI renders.
  const qreal ratio = image.devicePixelRatio();
  std::vector<std::string> low;
  for (QLabel* label : window.findChildren<QLabel*>()) {
    if (!label->isVisibleTo(&window) || label->text().trimmed().isEmpty() || !label->pixmap().isNull()) continue;
    const QRect area(label->mapTo(&window, QPoint(0, 0)) * ratio, label->size() * ratio);
    // The background is the colour most pixels have; the text, the one farthest from it.
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom() && y < image.height(); ++y) {
      for (int x = area.left(); x <= area.right() && x < image.width(); ++x) ++counts[image.pixel(x, y)];
    }
    if (counts.empty()) continue;
    QRgb background = counts.begin()->first;
    for (const auto& [rgb, n] : counts) {
      if (n > counts[background]) background = rgb;
    }
    // Starts at 1, the background against itself, so a label whose rectangle holds a single colour
    // is reported as 1:1.
    double best = 1.0;
    for (const auto& [rgb, n] : counts) best = std::max(best, ContrastRatio(QColor(rgb), QColor(background)));
    if (best < minimum) {
      low.push_back("\"" + label->text().toStdString() + "\" " + std::to_string(best) + ":1");
    }
  }
  return low;
}

}  // namespace cv::test
