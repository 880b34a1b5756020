#pragma once
// Whether a window's texts can be read: a desktop palette of a dark theme, and the contrast of
// each label's text against the background it is drawn on, measured on the window's render.
#include <QPalette>
#include <QWidget>
#include <string>
#include <vector>

namespace cv::test {

// A dark desktop theme's palette: light text on dark grey.
QPalette DarkDesktopPalette();

// WCAG contrast ratio of two colours (1 to 21).
double ContrastRatio(const QColor& a, const QColor& b);

// Each visible label with text whose darkest-to-lightest contrast on the render is below
// minimum: its text and the ratio found.
std::vector<std::string> LowContrastLabels(QWidget& window, double minimum = 4.5);

}  // namespace cv::test
