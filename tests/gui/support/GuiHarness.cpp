/*
 * Builds the setting each GUI test runs in, along with helpers that drive the widgets. GuiApp
 * creates one process-wide QApplication on first use. Each CGuiHarness then makes a fresh
 * temporary folder, a message loop and a context built on that loop. The context's settings file
 * lives in that folder, its port list names a path there, and the GUI's message boxes go into a
 * text log. Starting a pty unit replaces the port list with the unit's path. The free helpers wait
 * while pumping events, pick context-menu items, read widget text and find children by accessible
 * name.
 */
#include "support/GuiHarness.h"

#include <QAccessible>
#include <QLabel>

#include "gui/DialogTemplate.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <cstdlib>

#include "gui/GuiMessageBox.h"
#include "msg/MessageBox.h"

namespace cv::test {

QApplication& GuiApp() {
  static int argc = 1;
  static char name[] = "cv-gui-tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    // The platform has to be set before QApplication is constructed; a QT_QPA_PLATFORM already in
    // the environment is left as it is.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return new QApplication(argc, argv);  // lives as long as the test program
  }();
  return *app;
}

CGuiHarness::CGuiHarness() {
  GuiApp();
  char pattern[] = "/tmp/cv-gui-XXXXXX";
  // mkdtemp fills in the XXXXXX in place and returns the buffer, which m_dir copies before pattern
  // goes out of scope.
  m_dir = mkdtemp(pattern);
  m_loop = std::make_unique<CQtMessageLoop>();
  m_context = std::make_unique<gui::CGuiContext>(*m_loop);
  m_context->settings = CSettingsFile::InDirectory(m_dir);
  m_context->ports = {(m_dir / "no-unit-tty").string()};
  gui::InstallGuiMessageBoxHook(m_boxes.Sink());
}

CGuiHarness::~CGuiHarness() {
  // Windows deleted later, timers and queued messages go before the loop does.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
  SetMessageBoxHook({});
  // The context goes before the loop, since it was constructed on the loop.
  m_context.reset();
  m_loop.reset();
  std::error_code ignored;
  std::filesystem::remove_all(m_dir, ignored);
}

std::unique_ptr<CSimServer> CGuiHarness::StartPtyUnit(CSimUnit unit, SimServerOptions options) {
  options.transport = SimServerOptions::Transport::kPty;
  // A default link inside the harness folder is removed with everything else by remove_all in the
  // destructor.
  if (options.linkPath.empty()) options.linkPath = (m_dir / "cvunit").string();
  auto server = std::make_unique<CSimServer>(options, std::move(unit));
  std::string error;
  if (!server->Start(&error)) {
    ADD_FAILURE() << "simulated unit on a pty: " << error;
    return nullptr;
  }
  // From here on only the unit's path is scanned, in place of the path set in the constructor.
  m_context->ports = {server->Path()};
  return server;
}

std::unique_ptr<CSimServer> CGuiHarness::StartTcpUnit(CSimUnit unit, SimServerOptions options) {
  options.transport = SimServerOptions::Transport::kTcp;
  auto server = std::make_unique<CSimServer>(options, std::move(unit));
  std::string error;
  if (!server->Start(&error)) {
    ADD_FAILURE() << "simulated unit on loopback TCP: " << error;
    return nullptr;
  }
  return server;
}

bool WaitFor(const std::function<bool()>& pred, int timeoutMs) {
  // Checks once first, so a predicate that already holds returns without processing any events.
  if (pred()) return true;
  return QTest::qWaitFor(pred, timeoutMs);
}

bool ChooseFromContextMenu(QWidget* w, QPoint pos, const QString& text) {
  bool opened = false, chosen = false;
  QTimer poll;
  // The menu may open inside sendEvent's handler in its own event loop, so a 10 ms timer looks for
  // it instead of code after sendEvent.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu || !menu->isVisible()) return;
    poll.stop();
    opened = true;
    for (QAction* a : menu->actions()) {
      if (a->text() == text && a->isEnabled()) {
        menu->setActiveAction(a);
        chosen = true;
        QTest::keyClick(menu, Qt::Key_Return);
        return;
      }
    }
    // A menu without the wanted enabled item is closed with Escape, which lets the wait end;
    // chosen stays false.
    QTest::keyClick(menu, Qt::Key_Escape);
  });
  poll.start(10);
  QContextMenuEvent event(QContextMenuEvent::Mouse, pos, w->mapToGlobal(pos));
  QApplication::sendEvent(w, &event);
  WaitFor([&] { return opened; }, 5000);
  return chosen;
}

QString TextOf(const QWidget* widget) {
  if (const auto* w = qobject_cast<const QLabel*>(widget)) return w->text();
  if (const auto* w = qobject_cast<const QLineEdit*>(widget)) return w->text();
  if (const auto* w = qobject_cast<const QPlainTextEdit*>(widget)) return w->toPlainText();
  if (const auto* w = qobject_cast<const QComboBox*>(widget)) return w->currentText();
  if (const auto* w = qobject_cast<const QAbstractButton*>(widget)) return w->text();
  return {};
}

void ShowActive(QWidget& window) {
  window.show();
  window.activateWindow();
  QApplication::setActiveWindow(&window);
  if (!QTest::qWaitForWindowActive(&window)) ADD_FAILURE() << "the window did not become active";
}

QString SpokenName(const QWidget* w) {
  const QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(w));
  return iface ? gui::AccessibleText(iface->text(QAccessible::Name)) : QString();
}

QWidget* FindByName(const QWidget* parent, const QString& accessibleName, bool visibleOnly) {
  // The name a screen reader is given, read as it speaks it: without a trailing colon. A
  // control the name belongs to comes before the label that gives it.
  QWidget* label = nullptr;
  for (QWidget* w : parent->findChildren<QWidget*>()) {
    if (visibleOnly && !w->isVisible()) continue;
    if (SpokenName(w) != accessibleName) continue;
    // A matching non-label control is returned at once. The first matching label is kept only as a
    // fallback, so when a control and the label naming it both match, the control wins.
    if (!qobject_cast<QLabel*>(w)) return w;
    if (!label) label = w;
  }
  return label;
}

}  // namespace cv::test
