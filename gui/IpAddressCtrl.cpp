/*
 * Builds an IPv4 entry box from four frameless QLineEdit children placed side by side, with the
 * dots painted by the control itself in the gaps between them. The control filters each field's
 * events, so focus-in selection, paste, the dot, Backspace and the arrow keys are all handled in
 * eventFilter, which calls FocusField and PasteAddress. Typed edits reach OnEdited through
 * textEdited, which clamps the value and moves to the next field. Address reads the fields back,
 * and Text builds on it. resizeEvent places the fields, and paintEvent later reads their geometry
 * to place the dots.
 */
#include "gui/IpAddressCtrl.h"

#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyleOptionFrame>

namespace cv::gui {

CIpAddressCtrl::CIpAddressCtrl(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled, false);
  for (int i = 0; i < 4; ++i) {
    auto* field = new QLineEdit(this);
    field->setFrame(false);
    field->setAlignment(Qt::AlignCenter);
    field->setMaxLength(3);
    // The validator takes up to three digits and also the empty string, so a field can be cleared;
    // numbers above 255 pass it and are cut back in OnEdited.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), field));
    // Routes each field's focus and key events through eventFilter before the field handles them.
    field->installEventFilter(this);
    field->setAccessibleName(tr("Octet %1").arg(i + 1));
    // textEdited is emitted only for user edits, not for setText, so SetAddress and the clamp in
    // OnEdited do not call OnEdited again.
    QObject::connect(field, &QLineEdit::textEdited, this, [this, i] { OnEdited(i); });
    m_fields[static_cast<std::size_t>(i)] = field;
  }
  // Focus given to the control as a whole goes to the first octet.
  setFocusProxy(m_fields[0]);
  for (int i = 0; i < 3; ++i) QWidget::setTabOrder(m_fields[i], m_fields[i + 1]);
}

void CIpAddressCtrl::NameFields(const QString& label) {
  for (int i = 0; i < 4; ++i) {
    m_fields[static_cast<std::size_t>(i)]->setAccessibleName(tr("%1, octet %2").arg(label).arg(i + 1));
  }
}

void CIpAddressCtrl::SetAddress(const std::array<std::uint8_t, 4>& octets) {
  for (int i = 0; i < 4; ++i) m_fields[static_cast<std::size_t>(i)]->setText(QString::number(octets[static_cast<std::size_t>(i)]));
}

std::array<std::uint8_t, 4> CIpAddressCtrl::Address() const {
  std::array<std::uint8_t, 4> octets{};
  for (std::size_t i = 0; i < 4; ++i) {
    // No negative value reaches the min below.
    const int value = m_fields[i]->text().toInt();  // empty reads as 0
    // The clamp comes before the narrowing cast, so a text of "300" gives 255 rather than wrapping
    // to 44.
    octets[i] = static_cast<std::uint8_t>(std::min(value, 255));
  }
  return octets;
}

bool CIpAddressCtrl::IsBlank() const {
  for (const QLineEdit* field : m_fields)
    if (!field->text().isEmpty()) return false;
  return true;
}

QString CIpAddressCtrl::Text() const {
  const auto o = Address();
  return QStringLiteral("%1.%2.%3.%4").arg(o[0]).arg(o[1]).arg(o[2]).arg(o[3]);
}

int CIpAddressCtrl::IndexOf(QObject* field) const {
  for (int i = 0; i < 4; ++i)
    if (m_fields[static_cast<std::size_t>(i)] == field) return i;
  // -1 for any object that is not one of the four fields; eventFilter passes such events on
  // unchanged.
  return -1;
}

void CIpAddressCtrl::FocusField(int index, bool selectAll) {
  if (index < 0 || index > 3) return;
  QLineEdit* field = m_fields[static_cast<std::size_t>(index)];
  field->setFocus(Qt::OtherFocusReason);
  if (selectAll) {
    field->selectAll();
  } else {
    // setFocus with OtherFocusReason counts as a non-mouse entry in eventFilter, which selects the
    // whole text; placing the caret here drops that selection again.
    field->setCursorPosition(static_cast<int>(field->text().size()));
  }
}

void CIpAddressCtrl::OnEdited(int index) {
  QLineEdit* field = m_fields[static_cast<std::size_t>(index)];
  // Typing "3", "0", "0" gives "300", which is replaced with "255".
  if (field->text().toInt() > 255) field->setText(QStringLiteral("255"));
  // The move happens only when the third digit lands at the end. Editing inside a full field, or
  // filling the last field, keeps the focus where it is.
  if (field->text().size() == 3 && field->cursorPosition() == 3 && index < 3) FocusField(index + 1, true);
}

bool CIpAddressCtrl::eventFilter(QObject* watched, QEvent* event) {
  const int index = IndexOf(watched);
  if (index >= 0 && event->type() == QEvent::FocusIn) {
    // Entered by the keyboard or as the window's first control, a field offers its whole text
    // for replacing, as the platform's control does; a click places the caret where it lands.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::MouseFocusReason && reason != Qt::PopupFocusReason) m_fields[static_cast<std::size_t>(index)]->selectAll();
    return QWidget::eventFilter(watched, event);
  }
  // Events of objects other than the fields, and events other than key presses, go on to the base
  // class.
  if (index < 0 || event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  QLineEdit* field = m_fields[static_cast<std::size_t>(index)];
  if (key->matches(QKeySequence::Paste)) {
    // A whole dotted address fills all four fields, wherever it is pasted.
    if (PasteAddress(QGuiApplication::clipboard()->text())) return true;
    // Clipboard text that is not a whole address goes on to the field's own paste, still limited
    // by the validator.
    return QWidget::eventFilter(watched, event);
  }
  if (key->text() == QStringLiteral(".") || key->key() == Qt::Key_Period) {
    // A field just entered (its text all selected, as after a third digit) takes the dot that
    // ends the number typed before it: the dot does not skip the field.
    const bool justEntered = field->hasSelectedText() && field->selectedText() == field->text();
    // The dot is always consumed, so it never enters a field. An empty field stays put, and so
    // does a field whose whole text is selected.
    if (!field->text().isEmpty() && !justEntered && index < 3) FocusField(index + 1, true);
    return true;
  }
  // The key is consumed, so it does not also delete the last digit of the previous field.
  if (key->key() == Qt::Key_Backspace && field->text().isEmpty() && index > 0) {
    FocusField(index - 1, false);
    return true;
  }
  if (key->key() == Qt::Key_Left && field->cursorPosition() == 0 && index > 0) {
    FocusField(index - 1, false);
    return true;
  }
  if (key->key() == Qt::Key_Right && field->cursorPosition() == field->text().size() && index < 3) {
    FocusField(index + 1, false);
    // FocusField put the caret at the end; moving it to 0 makes Right arrive at the start of the
    // next field.
    m_fields[static_cast<std::size_t>(index + 1)]->setCursorPosition(0);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

bool CIpAddressCtrl::PasteAddress(const QString& text) {
  // Trimming lets a copied address with surrounding spaces or a trailing newline still split into
  // exactly four parts.
  const QStringList parts = text.trimmed().split(QLatin1Char('.'));
  if (parts.size() != 4) return false;
  std::array<std::uint8_t, 4> octets{};
  for (std::size_t i = 0; i < octets.size(); ++i) {
    bool ok = false;
    const int value = parts[static_cast<qsizetype>(i)].toInt(&ok);
    // An empty part fails toInt, so "10..0.1" is rejected. The length check rejects "0001", which
    // toInt would read as 1 but which a three-character field could not hold.
    if (!ok || value < 0 || value > 255 || parts[static_cast<qsizetype>(i)].size() > 3) return false;
    octets[i] = static_cast<std::uint8_t>(value);
  }
  SetAddress(octets);
  // The caret ends at the end of the last field.
  FocusField(3, false);
  return true;
}

void CIpAddressCtrl::resizeEvent(QResizeEvent*) {
  // Four fields in a sunken box, each a quarter of the width less room for the dots.
  const QRect inner = rect().adjusted(2, 2, -2, -2);
  const int dot = fontMetrics().horizontalAdvance(QLatin1Char('.')) + 2;
  // For a 120-pixel-wide control with a 4-pixel dot advance: inner width 116, dot 6, width (116 -
  // 18) / 4 = 24. The fields start at x 2, 32, 62 and 92, and the remainder of the division is
  // left unused at the right.
  const int width = (inner.width() - 3 * dot) / 4;
  for (int i = 0; i < 4; ++i) {
    m_fields[static_cast<std::size_t>(i)]->setGeometry(inner.x() + i * (width + dot), inner.y(), width, inner.height());
  }
}

void CIpAddressCtrl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QStyleOptionFrame option;
  option.initFrom(this);
  option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
  option.state |= QStyle::State_Sunken;
  style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
  // The dots take the disabled text colour when the control is disabled; changeEvent repaints on
  // EnabledChange so that they follow.
  painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
  for (int i = 0; i < 3; ++i) {
    const QRect field = m_fields[static_cast<std::size_t>(i)]->geometry();
    // geometry().right() is x + width - 1, so the gap runs from the pixel after field i up to the
    // left edge of field i + 1.
    const QRect gap(field.right() + 1, field.top(), m_fields[static_cast<std::size_t>(i + 1)]->x() - field.right() - 1, field.height());
    painter.drawText(gap, Qt::AlignCenter, QStringLiteral("."));
  }
}

void CIpAddressCtrl::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) update();
  QWidget::changeEvent(event);
}

}  // namespace cv::gui
