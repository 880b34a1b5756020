#pragma once
// The message loop on Qt's event loop (QtCore only), used by the GUI and the command-line tool.
// Create it on the thread that runs QCoreApplication::exec(); that thread is the UI thread.
#include <QObject>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

#include "msg/Message.h"
#include "msg/WindowTable.h"

namespace cv {

class CQtMessageLoop final : public QObject, public IMessageLoop {
 public:
  CQtMessageLoop();
  ~CQtMessageLoop() override;

  WindowId AddWindow(CWindow& window, WindowId owner = 0) override;
  void RemoveWindow(WindowId window) override;
  void SetTimer(WindowId window, unsigned timerId, unsigned periodMs) override;
  void KillTimer(WindowId window, unsigned timerId) override;
  void Post(WindowId target, unsigned id, WParam wParam = 0, LParam lParam = 0) override;

 protected:
  bool event(QEvent* e) override;
  void timerEvent(QTimerEvent* e) override;

 private:
  using TimerKey = std::pair<WindowId, unsigned>;

  CWindowTable m_windows;
  std::map<TimerKey, int> m_qtTimerOf;  // our timer -> Qt timer id
  std::map<int, TimerKey> m_timerOf;    // Qt timer id -> our timer
  std::atomic<std::uint64_t> m_posted{0};  // orders each post before its delivery
};

}  // namespace cv
