#pragma once
// A question put to the user without a nested event loop: the box is window-modal over parent,
// opened with open(), and deletes itself when answered. Its second button is the default and
// also what Escape and the close box answer, so a careless Enter never does the risky thing.
#include <QMessageBox>
#include <QString>
#include <functional>

namespace cv::gui {

// onYes runs (on the UI thread) only when the user picks yesText.
QMessageBox* AskAsync(QWidget* parent, const QString& title, const QString& text, const QString& yesText,
                      const QString& noText, std::function<void()> onYes);

}  // namespace cv::gui
