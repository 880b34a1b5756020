/*
 * Gives CListBox and CStatusLine their own accessible interfaces through a factory that Qt
 * consults once InstallAccessibleControls has registered it. Events for these controls go through
 * Send. CListBox reports the combo-box role, its current entry as its value and a name derived
 * from its label. CStatusLine reports its label text as both name and value. CStatusLine::SetText
 * is the path that announces a change, and Send hands each event to the test sink when one is set,
 * otherwise to Qt.
 */
#include "gui/AccessibleControls.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <mutex>

namespace cv::gui {
namespace {

class CListBoxAccessible final : public QAccessibleWidget {
 public:
  explicit CListBoxAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::ComboBox) {}

  QString text(QAccessible::Text t) const override {
    const auto* list = static_cast<const QComboBox*>(widget());
    if (t == QAccessible::Value) return list->currentText();
    if (t == QAccessible::Name) {
      // The page's own name, else the label that names it (read each time, never copied).
      QString name = QAccessibleWidget::text(t);
      name = name.trimmed();
      while (name.endsWith(QLatin1Char(':'))) name = name.chopped(1).trimmed();
      return name;
    }
    return QAccessibleWidget::text(t);
  }
  QStringList actionNames() const override { return {showMenuAction()}; }
  void doAction(const QString& action) override {
    if (action == showMenuAction()) static_cast<QComboBox*>(widget())->showPopup();
  }
};

class CStatusLineAccessible final : public QAccessibleWidget {
 public:
  explicit CStatusLineAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::StatusBar) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name || t == QAccessible::Value) return static_cast<const QLabel*>(widget())->text();
    return QAccessibleWidget::text(t);
  }
};

AccessibleEventSink g_sink = nullptr;

void Send(QAccessibleEvent* event) {
  if (g_sink) {
    g_sink(event);
  } else {
    QAccessible::updateAccessibility(event);
  }
}

// Any other class name, or an object that is not a widget, gets null, which leaves that object to
// Qt's own interfaces.
QAccessibleInterface* Factory(const QString& className, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  if (className == QLatin1String(CListBox::staticMetaObject.className())) {
    return new CListBoxAccessible(static_cast<QWidget*>(object));
  }
  if (className == QLatin1String(CStatusLine::staticMetaObject.className())) {
    return new CStatusLineAccessible(static_cast<QWidget*>(object));
  }
  return nullptr;
}

}  // namespace

void CStatusLine::SetText(const QString& text) {
  // Unchanged text sends nothing, so setting the same status twice is announced once.
  if (text == this->text()) return;
  setText(text);
  // The event lives on the stack only for this call, so a sink must not keep the pointer.
  QAccessibleEvent event(this, QAccessible::NameChanged);
  Send(&event);
}

void SetAccessibleEventSink(AccessibleEventSink sink) { g_sink = sink; }

void InstallAccessibleControls() {
  // call_once lets every window build call this while the factory is installed just once, even
  // from several threads.
  static std::once_flag once;
  std::call_once(once, [] { QAccessible::installFactory(Factory); });
}

}  // namespace cv::gui
