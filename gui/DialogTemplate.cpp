/*
 * Turns a DialogTemplate table into child widgets of a window. MakeControl makes one widget per
 * ControlSpec, and BuildControls places it from dialog units, names and registers controls that
 * have an id, and chains the Tab order. A second pass then lowers backdrops and links labels to
 * their buddies. Windows bind their typed controls from the returned CControlMap, and Unbound
 * stops the program when a binding fails. WhitePalette and MakeWhite give windows a fixed light
 * look, and AccessibleText turns captions into screen-reader names.
 */
#include "gui/DialogTemplate.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <QtGlobal>

#include "gui/AccessibleControls.h"
#include "gui/Artwork.h"
#include "gui/IpAddressCtrl.h"
#include "gui/UserEdit.h"

namespace cv::gui {
namespace {

// A table's caption in the user's language; the English text when no translation is loaded.
QString Caption(const char* text) { return QCoreApplication::translate(kTemplateContext, text ? text : ""); }

QWidget* MakeLabel(QWidget& parent, const ControlSpec& control, Qt::Alignment align) {
  auto* label = new QLabel(Caption(control.text), &parent);
  // AlignTop keeps the text at the top of a label that is taller than its lines.
  label->setAlignment(align | Qt::AlignTop);
  return label;
}

// Returns null only for a kind value outside the enum, which BuildControls skips.
QWidget* MakeControl(QWidget& parent, const ControlSpec& control, const CDialogUnits& units) {
  // A picture's "caption" is the name of its artwork, never translated.
  const QString text = control.kind == Ctl::kPicture ? QString::fromUtf8(control.text ? control.text : "")
                                                      : Caption(control.text);
  switch (control.kind) {
    case Ctl::kLabel: return MakeLabel(parent, control, Qt::AlignLeft);
    case Ctl::kLabelCenter: return MakeLabel(parent, control, Qt::AlignHCenter);
    case Ctl::kLabelRight: return MakeLabel(parent, control, Qt::AlignRight);
    case Ctl::kTitle: {
      auto* label = new QLabel(text, &parent);
      QFont font = label->font();
      font.setBold(true);
      font.setPixelSize(16);
      label->setFont(font);
      return label;
    }
    case Ctl::kGroup: return new QGroupBox(text, &parent);
    case Ctl::kButton:
    case Ctl::kDefaultButton: {
      auto* button = new QPushButton(text, &parent);
      // Only the default button is auto-default, so Enter with focus on another push button still
      // presses the default one.
      button->setAutoDefault(control.kind == Ctl::kDefaultButton);
      button->setDefault(control.kind == Ctl::kDefaultButton);
      return button;
    }
    case Ctl::kCheck: return new QCheckBox(text, &parent);
    case Ctl::kRadio: return new QRadioButton(text, &parent);
    case Ctl::kEdit: {
      auto* edit = new QLineEdit(text, &parent);
      return edit;
    }
    case Ctl::kDisplay: {
      auto* edit = new QLineEdit(text, &parent);
      edit->setReadOnly(true);
      return edit;
    }
    case Ctl::kUserEdit: return new CUserEdit(text, &parent);
    case Ctl::kLog: {
      auto* log = new QPlainTextEdit(text, &parent);
      log->setReadOnly(true);
      log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      log->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
      return log;
    }
    // The list starts empty and its caption is not used; ShowComboText or the window fills it.
    case Ctl::kCombo: return new CListBox(&parent);
    case Ctl::kStatus: {
      auto* status = new CStatusLine(text, &parent);
      status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      return status;
    }
    case Ctl::kPicture: {
      auto* picture = new QLabel(&parent);
      picture->setAlignment(Qt::AlignCenter);
      // The picture is drawn once, at the control's pixel size and the parent's pixel ratio at
      // build time.
      picture->setPixmap(ArtworkPixmap(text, units.Size(control.w, control.h), parent.devicePixelRatioF()));
      return picture;
    }
    case Ctl::kFrame: {
      auto* frame = new QFrame(&parent);
      frame->setFrameStyle(QFrame::Box | QFrame::Plain);
      return frame;
    }
    case Ctl::kProgress: {
      auto* bar = new QProgressBar(&parent);
      bar->setTextVisible(false);
      // Values run from 0 to 100, so they are percentages, and the bar starts empty.
      bar->setRange(0, 100);
      bar->setValue(0);
      return bar;
    }
    case Ctl::kSliderH: return new QSlider(Qt::Horizontal, &parent);
    case Ctl::kSliderV: return new QSlider(Qt::Vertical, &parent);
    case Ctl::kIpAddress: return new CIpAddressCtrl(&parent);
    case Ctl::kPlaceholder: {
      auto* placeholder = new QWidget(&parent);
      placeholder->hide();
      return placeholder;
    }
  }
  return nullptr;
}

// Backdrop kinds are lowered under their siblings after the build.
bool IsBackdrop(Ctl kind) { return kind == Ctl::kGroup || kind == Ctl::kFrame || kind == Ctl::kPicture; }

bool IsLabel(Ctl kind) {
  return kind == Ctl::kLabel || kind == Ctl::kLabelCenter || kind == Ctl::kLabelRight;
}

}  // namespace

// Example: "&Port: " loses its mark and its trailing colon and blank, giving "Port".
QString AccessibleText(const QString& caption) {
  QString text = caption;
  text.remove(QLatin1Char('&'));
  text = text.trimmed();
  while (text.endsWith(QLatin1Char(':'))) text = text.chopped(1).trimmed();
  return text;
}

CControlMap BuildControls(QWidget& parent, const DialogTemplate& tmpl, const CDialogUnits& units) {
  // The factory is installed first, so the two accessible controls get their interfaces from the
  // moment they are created.
  InstallAccessibleControls();
  CControlMap map(tmpl.id);
  parent.setFont(DialogFont());
  // The window keeps this pixel size for the font it was built with.
  parent.setFixedSize(units.Size(tmpl.width, tmpl.height));
  // A null or empty caption leaves the window title as it is.
  if (tmpl.caption && *tmpl.caption) parent.setWindowTitle(Caption(tmpl.caption));

  std::vector<std::pair<const ControlSpec*, QWidget*>> made;
  QWidget* previousFocusable = nullptr;
  for (const ControlSpec& control : tmpl.controls) {
    QWidget* widget = MakeControl(parent, control, units);
    if (!widget) continue;
    if (control.w > 0 && control.h > 0) {
      // Example: with a base of 7 across and 16 down, Rect(10, 20, 50, 14) gives x 18, y 40, width
      // 88 and height 28.
      widget->setGeometry(units.Rect(control.x, control.y, control.w, control.h));
    } else {
      // A zero or negative width or height lets the control take its content's own size at the
      // given position.
      widget->adjustSize();
      widget->move(units.X(control.x), units.Y(control.y));
    }
    // Qt names labels, buttons and group boxes by their text and edits and lists by their
    // label: a name copied here would freeze and go stale when the text changes.
    if (control.id != 0) {
      widget->setObjectName(QStringLiteral("ctl%1").arg(control.id));
      // A repeated id replaces the earlier control in the map, so lookups find the later one.
      map.Add(control.id, widget);
    }
    // Controls that take Tab focus are chained in table order; those that do not take it are left
    // out of the chain.
    if (widget->focusPolicy() & Qt::TabFocus) {
      if (previousFocusable) QWidget::setTabOrder(previousFocusable, widget);
      previousFocusable = widget;
    }
    made.emplace_back(&control, widget);
  }
  // This second pass runs after every control exists, because a buddy may come later in the table
  // than its label.
  for (auto& [control, widget] : made) {
    // Each lower() puts the widget beneath all its siblings, so backdrops end below the other
    // controls and below each other in reverse table order.
    if (IsBackdrop(control->kind)) widget->lower();
    if (IsLabel(control->kind) && control->buddy != 0) {
      if (QWidget* buddy = map.Widget(control->buddy)) {
        // The cast holds because every label kind is made by MakeLabel as a QLabel; a buddy id
        // missing from the map is skipped.
        static_cast<QLabel*>(widget)->setBuddy(buddy);
        if (auto* address = qobject_cast<CIpAddressCtrl*>(buddy)) {
          // The address control's fields are named after the label's caption, stripped the same
          // way as any accessible name.
          address->NameFields(AccessibleText(Caption(control->text)));
        }
      }
    }
  }
  return map;
}

QPalette WhitePalette() {
  // The windows are white whatever the desktop's theme, so every colour that paints on them
  // comes from a light palette too: a dark theme's near-white text would vanish on white.
  QPalette palette(QColor(0xef, 0xef, 0xef), Qt::white);
  // Each of the three colour groups gets the same roles, with a greyer base and greyer text in the
  // disabled group.
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    const bool disabled = group == QPalette::Disabled;
    palette.setColor(group, QPalette::Window, Qt::white);
    palette.setColor(group, QPalette::Base, disabled ? QColor(0xf4, 0xf4, 0xf4) : QColor(Qt::white));
    palette.setColor(group, QPalette::AlternateBase, QColor(0xf7, 0xf7, 0xf7));
    const QColor text = disabled ? QColor(0x6e, 0x6e, 0x6e) : QColor(Qt::black);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
      palette.setColor(group, role, text);
    }
    palette.setColor(group, QPalette::PlaceholderText, QColor(0x6e, 0x6e, 0x6e));
    palette.setColor(group, QPalette::BrightText, Qt::white);
    palette.setColor(group, QPalette::ToolTipBase, QColor(0xff, 0xff, 0xdc));
    palette.setColor(group, QPalette::ToolTipText, Qt::black);
    palette.setColor(group, QPalette::Link, QColor(0x00, 0x00, 0xee));
  }
  // The disabled highlight is set on its own; the other groups keep the highlight the constructor
  // derived.
  palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x91, 0x91, 0x91));
  return palette;
}

void MakeWhite(QWidget& widget) {
  widget.setPalette(WhitePalette());
  // Without auto-fill the widget would not paint its Window colour, and its parent's background
  // would show through.
  widget.setAutoFillBackground(true);
}

void ShowComboText(QComboBox& combo, const QString& text) {
  // Clearing first leaves exactly one entry, which is selected, so the list shows only this text.
  combo.clear();
  combo.addItem(text);
  combo.setCurrentIndex(0);
}

void CControlMap::Unbound(int id, const char* className) const {
  const QWidget* widget = Widget(id);
  // qFatal ends the program; the message tells a missing id apart from one whose widget is of
  // another class.
  qFatal("window template %d: control %d %s, expected a %s", m_templateId, id,
         widget ? "is of another kind" : "is missing", className);
}

}  // namespace cv::gui
