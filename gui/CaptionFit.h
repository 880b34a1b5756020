#pragma once
// Whether every caption of a window shows whole: a label's text, a button's, a check box's or
// a group box's title, measured with the control's own font against the rectangle its template
// gave it. Windows keep their dialog-unit geometry at any font, but rounding to pixels and a
// style's margins can still cut a caption short at some sizes.
#include <QString>
#include <QWidget>
#include <vector>

namespace cv::gui {

// One line per control whose caption does not fit: what it says, the width it needs and the
// width it has ("\"Reconnect (TCP/IP)\" (button ctl1025) needs 92 px, has 88").
std::vector<QString> CutCaptions(const QWidget& window);

}  // namespace cv::gui
