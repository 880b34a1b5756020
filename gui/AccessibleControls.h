#pragma once
// Controls that tell screen readers what they are where Qt's own description falls short.
//
// CListBox: a drop-down list named by its label (the buddy relation, or a name the page gives
// it), its entry being its value. Qt names a drop-down list on Linux by its current entry, so a
// reader heard "USB" for the port list instead of "Port".
//
// CStatusLine: a line of status text whose changes are announced: its name is its text (never a
// fixed caption), it has the status-bar role, and every change of text sends the name-change
// event screen readers follow.
#include <QAccessible>
#include <QComboBox>
#include <QLabel>

namespace cv::gui {

class CListBox : public QComboBox {
  Q_OBJECT

 public:
  using QComboBox::QComboBox;
};

class CStatusLine : public QLabel {
  Q_OBJECT

 public:
  using QLabel::QLabel;
  // Shows text and announces it when it differs from what was shown.
  void SetText(const QString& text);
};

// Makes Qt's accessibility describe the two controls above as said; the template builder calls
// it before it builds the first window.
void InstallAccessibleControls();

// Where the controls' accessibility events go: Qt's accessibility by default. Qt drops events
// while no assistive technology listens (always on the offscreen platform), so tests hand in
// their own sink to see what is announced; null restores the default.
using AccessibleEventSink = void (*)(QAccessibleEvent* event);
void SetAccessibleEventSink(AccessibleEventSink sink);

}  // namespace cv::gui
