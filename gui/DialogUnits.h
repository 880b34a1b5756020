#pragma once
// Window geometry is given in dialog units, as the original templates had it. A dialog unit is a
// quarter of the dialog font's average character width across and an eighth of its height down,
// so every window keeps its proportions at whatever font size the user has chosen.
#include <QFont>
#include <QRect>
#include <QSize>

namespace cv::gui {

class CDialogUnits {
 public:
  explicit CDialogUnits(const QFont& font);

  int X(int units) const { return (units * m_baseX + 2) / 4; }
  int Y(int units) const { return (units * m_baseY + 4) / 8; }
  QRect Rect(int x, int y, int w, int h) const { return {X(x), Y(y), X(w), Y(h)}; }
  QSize Size(int w, int h) const { return {X(w), Y(h)}; }

  int BaseX() const { return m_baseX; }
  int BaseY() const { return m_baseY; }

 private:
  int m_baseX;
  int m_baseY;
};

// The font every window is laid out and drawn with: the application's font.
QFont DialogFont();

}  // namespace cv::gui
