#pragma once
// What a GUI test needs: one QApplication (Qt's offscreen platform unless another is set), the
// message loop, a program context whose settings file lives in a fresh temporary folder, the
// core's message boxes recorded instead of shown, and waiting that keeps the event loop running.
#include <QApplication>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/GuiContext.h"
#include "msg/qt/QtMessageLoop.h"
#include "sim/SimServer.h"
#include "support/TextLog.h"

namespace cv::test {

QApplication& GuiApp();

class CGuiHarness {
 public:
  CGuiHarness();
  ~CGuiHarness();
  CGuiHarness(const CGuiHarness&) = delete;
  CGuiHarness& operator=(const CGuiHarness&) = delete;

  gui::CGuiContext& Context() { return *m_context; }
  CQtMessageLoop& Loop() { return *m_loop; }
  const std::filesystem::path& Dir() const { return m_dir; }
  // Texts of the core's message boxes so far.
  std::vector<std::string> MessageBoxes() const { return m_boxes.Texts(); }

  // A simulated unit on a pseudo-terminal (the context then scans only its path) or on a
  // loopback TCP port; started, or null with a test failure.
  std::unique_ptr<CSimServer> StartPtyUnit(CSimUnit unit, SimServerOptions options = {});
  std::unique_ptr<CSimServer> StartTcpUnit(CSimUnit unit, SimServerOptions options = {});

 private:
  std::filesystem::path m_dir;
  std::unique_ptr<CQtMessageLoop> m_loop;
  std::unique_ptr<gui::CGuiContext> m_context;
  CTextLog m_boxes;
};

// Runs the event loop until pred holds or timeoutMs passes; pred's last value. The time-out is
// a guard against hanging only; no test depends on how fast anything is.
bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 15000);

// Right-clicks w at pos and picks the enabled item with this text from the context menu that
// opens, from the keyboard. False when no menu opened or it had no such item.
bool ChooseFromContextMenu(QWidget* w, QPoint pos, const QString& text);

// The text a user sees in a label, edit, multi-line edit, combo box, check box or button.
QString TextOf(const QWidget* widget);

// The modal dialog (or other top-level window) of class T that is shown now, waiting for it
// up to timeoutMs; null if none came.
template <class T>
T* WaitForWindow(int timeoutMs = 15000) {
  T* found = nullptr;
  WaitFor([&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* t = dynamic_cast<T*>(w); t && t->isVisible()) {
        found = t;
        return true;
      }
    }
    return false;
  }, timeoutMs);
  return found;
}

// Shows the window and makes it the active one, so keyboard focus and shortcuts reach it.
void ShowActive(QWidget& window);

// The name Qt's accessibility gives w, as a screen reader speaks it (no trailing colon).
QString SpokenName(const QWidget* w);

// The child of parent that Qt's accessibility names so (a trailing colon aside), a control
// before a label; only a visible one unless visibleOnly is false; or null.
QWidget* FindByName(const QWidget* parent, const QString& accessibleName, bool visibleOnly = true);

}  // namespace cv::test
