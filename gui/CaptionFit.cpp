/*
 * Finds captions that are cut short in a window. Each label, push button, check box, radio button
 * and group box among its descendants has its text measured with its own font. That width is
 * increased by what the style draws beside the text and compared with the width the control has.
 * Each control that falls short adds one line built by Describe, so an empty result means every
 * caption fits.
 */
#include "gui/CaptionFit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

namespace cv::gui {
namespace {

QString Shown(QString text) {
  // Accelerator marks take no space on screen, so they are left out of the measure.
  text.remove(QLatin1Char('&'));
  return text;
}

int TextWidth(const QWidget& widget, const QString& text) {
  int widest = 0;
  // Only the widest line counts, since a multi-line caption needs the width of its longest line.
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    widest = std::max(widest, widget.fontMetrics().horizontalAdvance(line));
  }
  return widest;
}

// The width a caption needs inside its control: the text plus what the style draws beside it.
int Needed(const QWidget& widget, const QString& text) {
  const QStyle* style = widget.style();
  const int textWidth = TextWidth(widget, text);
  if (qobject_cast<const QPushButton*>(&widget)) {
    // Example: 80 px of text, a 6 px margin and a 1 px frame on each side need 88 px.
    return textWidth + style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &widget) +
           2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &widget);
  }
  if (qobject_cast<const QCheckBox*>(&widget)) {
    return textWidth + style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &widget) +
           style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, &widget);
  }
  if (qobject_cast<const QRadioButton*>(&widget)) {
    return textWidth + style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, &widget) +
           style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, &widget);
  }
  // Two average character widths stand in for the space around a group box title.
  if (qobject_cast<const QGroupBox*>(&widget)) return textWidth + 2 * widget.fontMetrics().averageCharWidth();
  return textWidth;
}

QString Describe(const QWidget& widget, const QString& text, const char* kind, int needed, int has) {
  return QStringLiteral("\"%1\" (%2 %3) needs %4 px, has %5")
      .arg(text, QString::fromLatin1(kind), widget.objectName())
      .arg(needed)
      .arg(has);
}

}  // namespace

std::vector<QString> CutCaptions(const QWidget& window) {
  std::vector<QString> cut;
  const auto check = [&cut](const QWidget& widget, const QString& text, const char* kind, int has) {
    // Blank captions and controls hidden themselves are not reported; a control hidden only
    // because its parent is hidden is still measured.
    if (text.trimmed().isEmpty() || widget.isHidden()) return;
    const int needed = Needed(widget, text);
    if (needed > has) cut.push_back(Describe(widget, text, kind, needed, has));
  };
  // findChildren searches recursively, so controls inside group boxes and pages are checked too.
  for (const QWidget* widget : window.findChildren<QWidget*>()) {
    // Labels are compared with their contents rectangle, which excludes frame and margins; buttons
    // and group boxes are compared with their whole width.
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
      // Word-wrapped labels break their lines to fit; pictures have no caption.
      if (!label->wordWrap() && label->pixmap().isNull()) check(*label, label->text(), "label", label->contentsRect().width());
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
      // Tool buttons and other button classes are not checked.
      if (qobject_cast<const QPushButton*>(button) || qobject_cast<const QCheckBox*>(button) ||
          qobject_cast<const QRadioButton*>(button)) {
        check(*button, Shown(button->text()), "button", button->width());
      }
    } else if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
      check(*group, Shown(group->title()), "group", group->width());
    }
  }
  return cut;
}

}  // namespace cv::gui
