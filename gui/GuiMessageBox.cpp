#include "gui/GuiMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <map>
#include <memory>
#include <mutex>

#include "gui/NewWizDialog.h"
#include "msg/MessageBox.h"

namespace cv::gui {
namespace {

// One entry per text with a box open or on its way to the UI thread. Link threads only count;
// the UI thread shows and updates the box.
struct OpenText {
  long repeats = 0;  // raised again since the box was made
  QPointer<QMessageBox> box;
  long shownRepeats = 0;
};

std::mutex g_mutex;
std::map<std::string, OpenText> g_open;

// Counts a repeat of a text already open or on its way; false for a text to show anew.
bool CountRepeat(const std::string& text) {
  const std::lock_guard lock(g_mutex);
  const auto [it, added] = g_open.try_emplace(text);
  if (!added) ++it->second.repeats;
  return !added;
}

QString BoxText(const std::string& text, long repeats) {
  QString shown = QString::fromStdString(text);
  if (repeats > 0) shown += QCoreApplication::translate("CoreMessage", "\n\n(and %n more time(s))", nullptr, static_cast<int>(std::min<long>(repeats, INT32_MAX)));
  return shown;
}

// The window the message belongs to: the wizard running over the main window, else the main
// window; never a passing dialog (the TCP/IP dialog closes itself and would take the box along).
QWidget* OwnerWindow() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible() && qobject_cast<CNewWizDialog*>(window)) return window;
  }
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible() && !window->parentWidget() && !qobject_cast<QMessageBox*>(window)) return window;
  }
  return nullptr;
}

void Forget(const std::string& text) {
  const std::lock_guard lock(g_mutex);
  g_open.erase(text);
}

}  // namespace

void ShowCoreMessage(const std::string& text) {
  {
    const std::lock_guard lock(g_mutex);
    OpenText& open = g_open[text];
    if (open.box) return;  // counted already
  }
  auto* box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Corvane Device Manager"), BoxText(text, 0),
                              QMessageBox::Ok, OwnerWindow());
  box->setAttribute(Qt::WA_DeleteOnClose);
  {
    const std::lock_guard lock(g_mutex);
    g_open[text].box = box;
  }
  // Repeats arriving while the box is open show in it, a few times a second at most.
  auto* refresh = new QTimer(box);
  refresh->setInterval(250);
  QObject::connect(refresh, &QTimer::timeout, box, [box, text] {
    long repeats = 0;
    {
      const std::lock_guard lock(g_mutex);
      OpenText& open = g_open[text];
      if (open.repeats == open.shownRepeats) return;
      open.shownRepeats = repeats = open.repeats;
    }
    box->setText(BoxText(text, repeats));
  });
  refresh->start();
  QObject::connect(box, &QObject::destroyed, [text] { Forget(text); });
  box->open();
}

QWidget* OpenCoreMessage(const std::string& text) {
  const std::lock_guard lock(g_mutex);
  const auto it = g_open.find(text);
  return it == g_open.end() ? nullptr : it->second.box.data();
}

void InstallGuiMessageBoxHook(std::function<void(const std::string&)> shower) {
  if (!shower) {
    // Only the first raise of a text travels to the UI thread; the rest are counted on the
    // spot, so a flood queues nothing.
    SetMessageBoxHook([](const std::string& text) {
      if (CountRepeat(text)) return;
      QMetaObject::invokeMethod(qApp, [text] { ShowCoreMessage(text); }, Qt::QueuedConnection);
    });
    return;
  }
  SetMessageBoxHook([shower = std::move(shower)](const std::string& text) {
    QMetaObject::invokeMethod(qApp, [shower, text] { shower(text); }, Qt::QueuedConnection);
  });
}

}  // namespace cv::gui
