/*
 * Turns a DialogTemplate table into child widgets of a window. MakeControl maps each ControlSpec
 * kind to a Qt widget, and BuildControls places it with dialog-unit conversion, records controls
 * with non-zero ids in a CControlMap and chains Tab order in table order. A second pass then sends
 * backdrops to the bottom and wires label buddies. The returned map is how window code finds its
 * controls later; MakeWhite, AccessibleText and ShowComboText are small helpers used around it.
 */
#include "app/DialogTemplate.h"

#include <QCheckBox>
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

#include "app/Artwork.h"
#include "app/IpAddressCtrl.h"
#include "link/dialog/UserEdit.h"

namespace cv::gui {
namespace {

// Adds top alignment to the caller's horizontal one, so text in a rectangle taller than one line
// starts at its top.
QWidget* MakeLabel(QWidget& parent, const ControlSpec& spec, Qt::Alignment align) {
  auto* label = new QLabel(QString::fromUtf8(spec.text), &parent);
  label->setAlignment(align | Qt::AlignTop);
  return label;
}

QWidget* MakeControl(QWidget& parent, const ControlSpec& spec, const CDialogUnits& units) {
  // A null caption becomes an empty string, so the cases below never hand null to Qt.
  const QString text = QString::fromUtf8(spec.text ? spec.text : "");
  switch (spec.kind) {
    case Ctl::kLabel: return MakeLabel(parent, spec, Qt::AlignLeft);
    case Ctl::kLabelCenter: return MakeLabel(parent, spec, Qt::AlignHCenter);
    case Ctl::kLabelRight: return MakeLabel(parent, spec, Qt::AlignRight);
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
      button->setAutoDefault(spec.kind == Ctl::kDefaultButton);
      button->setDefault(spec.kind == Ctl::kDefaultButton);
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
    case Ctl::kCombo: return new QComboBox(&parent);
    case Ctl::kPicture: {
      auto* picture = new QLabel(&parent);
      picture->setAlignment(Qt::AlignCenter);
      // The caption holds the artwork path. The picture is rendered for the control's rectangle in
      // pixels, at the parent's device pixel ratio, so it stays sharp on high-density screens.
      picture->setPixmap(ArtworkPixmap(text, units.Size(spec.w, spec.h), parent.devicePixelRatioF()));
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
      bar->setRange(0, 100);
      bar->setValue(0);
      return bar;
    }
    case Ctl::kSliderH: return new QSlider(Qt::Horizontal, &parent);
    case Ctl::kSliderV: return new QSlider(Qt::Vertical, &parent);
    case Ctl::kIpAddress: return new CIpAddressCtrl(&parent);
    case Ctl::kPlaceholder: {
      auto* placeholder = new QWidget(&parent);
      // Hidden: only its position matters, read later through the control map, as the wizard frame
      // does to place its pages.
      placeholder->hide();
      return placeholder;
    }
  }
  // Reached only for a kind value outside the enum; BuildControls skips such entries.
  return nullptr;
}

// Kinds that draw behind other controls; BuildControls lowers them.
bool IsBackdrop(Ctl kind) { return kind == Ctl::kGroup || kind == Ctl::kFrame || kind == Ctl::kPicture; }

bool IsLabel(Ctl kind) {
  return kind == Ctl::kLabel || kind == Ctl::kLabelCenter || kind == Ctl::kLabelRight;
}

}  // namespace

// Removes every '&', trims, then strips trailing colons one at a time, trimming after each: "&Port
// :" becomes "Port :", then "Port".
QString AccessibleText(const QString& caption) {
  QString text = caption;
  text.remove(QLatin1Char('&'));
  text = text.trimmed();
  while (text.endsWith(QLatin1Char(':'))) text = text.chopped(1).trimmed();
  return text;
}

CControlMap BuildControls(QWidget& parent, const DialogTemplate& tmpl, const CDialogUnits& units) {
  CControlMap map;
  // The font is set before any child exists, so children inherit it and adjustSize below measures
  // with it.
  parent.setFont(DialogFont());
  parent.setFixedSize(units.Size(tmpl.width, tmpl.height));
  if (tmpl.caption && *tmpl.caption) parent.setWindowTitle(QString::fromUtf8(tmpl.caption));

  std::vector<std::pair<const ControlSpec*, QWidget*>> made;
  QWidget* previousFocusable = nullptr;
  for (const ControlSpec& spec : tmpl.controls) {
    QWidget* widget = MakeControl(parent, spec, units);
    if (!widget) continue;
    // A zero width or height means the control takes its own size hint, with only its position
    // from the table.
    if (spec.w > 0 && spec.h > 0) {
      widget->setGeometry(units.Rect(spec.x, spec.y, spec.w, spec.h));
    } else {
      widget->adjustSize();
      widget->move(units.X(spec.x), units.Y(spec.y));
    }
    // Pictures are skipped because their caption is an artwork path, not readable text.
    if (spec.text && *spec.text && spec.kind != Ctl::kPicture) {
      widget->setAccessibleName(AccessibleText(QString::fromUtf8(spec.text)));
    }
    // Id 0 controls get no object name and no map entry; a repeated id replaces the earlier widget
    // in the map.
    if (spec.id != 0) {
      widget->setObjectName(QStringLiteral("ctl%1").arg(spec.id));
      map.Add(spec.id, widget);
    }
    // Only widgets whose focus policy includes Tab focus join the chain, linked in table order;
    // labels and frames are left out.
    if (widget->focusPolicy() & Qt::TabFocus) {
      if (previousFocusable) QWidget::setTabOrder(previousFocusable, widget);
      previousFocusable = widget;
    }
    made.emplace_back(&spec, widget);
  }
  // Second pass, run after every control exists, so a label can name a buddy listed later in the
  // table. Each lower() puts its widget at the bottom, so among backdrops a later one ends beneath
  // an earlier one.
  for (auto& [spec, widget] : made) {
    if (IsBackdrop(spec->kind)) widget->lower();
    if (IsLabel(spec->kind) && spec->buddy != 0) {
      if (QWidget* buddy = map.Widget(spec->buddy)) {
        // The cast holds because IsLabel kinds are always made by MakeLabel as a QLabel. The
        // buddy's accessible name becomes the label's text, replacing its own caption.
        static_cast<QLabel*>(widget)->setBuddy(buddy);
        buddy->setAccessibleName(AccessibleText(QString::fromUtf8(spec->text)));
      }
    }
  }
  return map;
}

void MakeWhite(QWidget& widget) {
  QPalette palette = widget.palette();
  // Window is the background role of windows and labels, Base that of edits and lists;
  // autoFillBackground makes the widget paint its Window colour itself.
  palette.setColor(QPalette::Window, Qt::white);
  palette.setColor(QPalette::Base, Qt::white);
  widget.setPalette(palette);
  widget.setAutoFillBackground(true);
}

void ShowComboText(QWidget* widget, const QString& text) {
  // Does nothing when the widget is null or not a combo box; otherwise the list is replaced by one
  // selected item.
  auto* combo = dynamic_cast<QComboBox*>(widget);
  if (!combo) return;
  combo->clear();
  combo->addItem(text);
  combo->setCurrentIndex(0);
}

}  // namespace cv::gui
