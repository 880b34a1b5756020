#pragma once
// Every window is described as data: a table of controls (id, kind, caption, position and size
// in dialog units), as the original resource templates were. One builder turns a table into
// widgets, so the window classes hold behaviour only. Each window declares a struct of typed
// control pointers beside its table and binds it once, when its controls are built.
#include <QComboBox>
#include <QString>
#include <QWidget>
#include <span>
#include <unordered_map>

#include "gui/DialogUnits.h"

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
  kCombo,          // drop-down list (CListBox), named by its label
  kStatus,         // CStatusLine: status text whose changes screen readers announce
  kPicture,        // picture from the artwork resource named by the caption (":/art/...")
  kFrame,          // black frame, empty
  kProgress,       // progress bar
  kSliderH,        // horizontal trackbar
  kSliderV,        // vertical trackbar
  kIpAddress,      // CIpAddressCtrl: four octets
  kPlaceholder,    // invisible static whose rectangle marks where something goes
};

// The translation context of every table's captions: a table writes its texts as
// QT_TRANSLATE_NOOP("Window", "...") so that lupdate finds them, and the builder translates them.
inline constexpr const char* kTemplateContext = "Window";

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

// The controls of one window by id, as built from its template.
class CControlMap {
 public:
  CControlMap() = default;
  explicit CControlMap(int templateId) : m_templateId(templateId) {}

  void Add(int id, QWidget* widget) { m_widgets[id] = widget; }
  // Null when the template has no control with this id.
  QWidget* Widget(int id) const {
    const auto it = m_widgets.find(id);
    return it == m_widgets.end() ? nullptr : it->second;
  }
  // The control as its widget class, for a window's typed controls. A table that lacks the id
  // or gives it another kind is a programming error: the program stops at the window's first
  // build with the template and the id in the message, instead of misbehaving later.
  template <class T>
  T* Bind(int id) const {
    T* widget = dynamic_cast<T*>(Widget(id));
    if (!widget) Unbound(id, T::staticMetaObject.className());
    return widget;
  }
  int TemplateId() const { return m_templateId; }

 private:
  [[noreturn]] void Unbound(int id, const char* className) const;

  int m_templateId = 0;
  std::unordered_map<int, QWidget*> m_widgets;
};

// Creates the template's controls as children of parent, in table order (which is also the Tab
// order), and sizes parent to the template. Group boxes, frames and pictures are kept under
// the other controls so they never take a click meant for a control inside them.
CControlMap BuildControls(QWidget& parent, const DialogTemplate& tmpl, const CDialogUnits& units);

// Paints the window's background and its controls' backgrounds white, with the text colours of
// a light theme (enabled and disabled) so that the texts stay readable under a dark desktop.
void MakeWhite(QWidget& widget);
QPalette WhitePalette();

// A caption as a name for screen readers: no accelerator marks, no trailing colon or blanks.
QString AccessibleText(const QString& caption);

// A drop-down list used to show one text (the original's combo box used as a display).
void ShowComboText(QComboBox& combo, const QString& text);

}  // namespace cv::gui
