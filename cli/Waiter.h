#pragma once
// Runs the Qt event loop until a condition holds or a time-out passes. The condition is checked
// whenever a headless page or frame reports something (Check) and every few milliseconds, since
// some engine steps (a return to idle) show in no message to a page. A Ctrl-C or SIGTERM ends the
// wait: Until throws CInterrupted (cli/Interrupt.h).
#include <QEventLoop>
#include <QTimer>
#include <functional>

#include "cli/Interrupt.h"

namespace cv::cli {

class CWaiter {
 public:
  // True when done() held before timeoutMs passed. pollMs: how often done() is asked besides
  // at each report; a wait that every report moves can ask seldom and spare the wake-ups.
  bool Until(const std::function<bool()>& done, int timeoutMs, int pollMs = 10) {
    if (m_interruptible) ThrowIfInterrupted();
    if (done()) return true;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [this, &loop] {
      if (m_interruptible && InterruptSignal() != 0) loop.quit();
      Check();
    });
    m_loop = &loop;
    m_done = done;
    deadline.start(timeoutMs);
    poll.start(pollMs);
    loop.exec();
    m_loop = nullptr;
    m_done = nullptr;
    if (m_interruptible) ThrowIfInterrupted();
    return done();
  }

  // After a first signal, a command may still have to finish a short, bounded conversation (to
  // leave the unit as it found it): those waits run to their end. A second signal still ends
  // the program at once.
  void SetInterruptible(bool interruptible) { m_interruptible = interruptible; }

  void Check() {
    if (m_loop && m_done && m_done()) m_loop->quit();
  }

 private:
  QEventLoop* m_loop = nullptr;
  std::function<bool()> m_done;
  bool m_interruptible = true;
};

}  // namespace cv::cli
