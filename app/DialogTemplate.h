#pragma once
// Every window is described as data: a table of controls (id, kind, caption, position and size
// in dialog units), as the original resource templates were. One builder turns a table into
// widgets, so the window classes hold behaviour only and look their controls up by id.
#include <QString>
#include <QWidget>
#include <span>
#include <unordered_map>

#include "app/DialogUnits.h"

namespace cv::gui {

enum class Ctl {
  kLabel,          // static text, left-aligned; w = 0 takes the text's own size
  kLabelCenter,    // static text, centred in its rectangle
  kLabelRight,     // static text, right-aligned
  kTitle,          // a page title: bold, 16 pixels high
  kGroup,          // group box with a caption
  kButton,         // push button
  kDefaultButton,  // the button Enter presses
  kCheck,          // check box
  kRadio,          // radio button
  kEdit,           // one-line edit the user types into
  kDisplay,        // one-line edit showing a value; the user can select but not change it
  kUserEdit,       // CUserEdit: typing is dropped, the program sets the text
  kLog,            // multi-line read-only text with a vertical scroll bar
  kCombo,          // drop-down list
  kPicture,        // picture from the artwork resource named by the caption (":/art/...")
  kFrame,          // black frame, empty
  kProgress,       // progress bar
  kSliderH,        // horizontal trackbar
  kSliderV,        // vertical trackbar
  kIpAddress,      // CIpAddressCtrl: four octets
  kPlaceholder,    // invisible static whose rectangle marks where something goes
};

struct ControlSpec {
  int id;  // 0 for controls the code never looks up
  Ctl kind;
  const char* text;
  int x, y, w, h;
  int buddy = 0;  // for a label: the id of the control it names (its accessible name and buddy)
};

struct DialogTemplate {
  int id;
  const char* caption;  // empty for pages and tabs
  int width, height;
  std::span<const ControlSpec> controls;
};

// The controls of one window by id.
class CControlMap {
 public:
  void Add(int id, QWidget* widget) { m_widgets[id] = widget; }
  QWidget* Widget(int id) const {
    const auto it = m_widgets.find(id);
    return it == m_widgets.end() ? nullptr : it->second;
  }
  // The control as its widget class; null when the id is unknown or of another kind.
  template <class T>
  T* Get(int id) const {
    return dynamic_cast<T*>(Widget(id));
  }

 private:
  std::unordered_map<int, QWidget*> m_widgets;
};

// Creates the template's controls as children of parent, in table order (which is also the Tab
// order), and sizes parent to the template. Group boxes, frames and pictures are kept under
// the other controls so they never take a click meant for a control inside them.
CControlMap BuildControls(QWidget& parent, const DialogTemplate& tmpl, const CDialogUnits& units);

// Paints the window's background and its controls' backgrounds white.
void MakeWhite(QWidget& widget);

// A caption as a name for screen readers: no accelerator marks, no trailing colon or blanks.
QString AccessibleText(const QString& caption);

// A drop-down list used to show one text (the original's combo box used as a display).
void ShowComboText(QWidget* combo, const QString& text);

}  // namespace cv::gui
