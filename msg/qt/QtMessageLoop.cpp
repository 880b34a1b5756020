#include "msg/qt/QtMessageLoop.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimerEvent>

#include "msg/Messages.h"

namespace cv {
namespace {

const QEvent::Type kMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class CMessageEvent final : public QEvent {
 public:
  explicit CMessageEvent(const Message& msg) : QEvent(kMessageEvent), m_msg(msg) {}
  const Message& message() const { return m_msg; }

 private:
  Message m_msg;
};

}  // namespace

CQtMessageLoop::CQtMessageLoop() = default;

CQtMessageLoop::~CQtMessageLoop() {
  // Drop whatever is still queued: its targets may be gone.
  QCoreApplication::removePostedEvents(this, kMessageEvent);
}

WindowId CQtMessageLoop::AddWindow(CWindow& window, WindowId owner) {
  return m_windows.Add(window, owner);
}

void CQtMessageLoop::RemoveWindow(WindowId window) {
  m_windows.Remove(window);
  for (auto it = m_qtTimerOf.begin(); it != m_qtTimerOf.end();) {
    if (it->first.first == window) {
      killTimer(it->second);
      m_timerOf.erase(it->second);
      it = m_qtTimerOf.erase(it);
    } else {
      ++it;
    }
  }
}

void CQtMessageLoop::SetTimer(WindowId window, unsigned timerId, unsigned periodMs) {
  if (!m_windows.Contains(window)) return;
  KillTimer(window, timerId);
  const int qtId = startTimer(static_cast<int>(periodMs == 0 ? 1 : periodMs), Qt::PreciseTimer);
  if (qtId == 0) return;
  m_qtTimerOf[{window, timerId}] = qtId;
  m_timerOf[qtId] = {window, timerId};
}

void CQtMessageLoop::KillTimer(WindowId window, unsigned timerId) {
  auto it = m_qtTimerOf.find({window, timerId});
  if (it == m_qtTimerOf.end()) return;
  killTimer(it->second);
  m_timerOf.erase(it->second);
  m_qtTimerOf.erase(it);
}

void CQtMessageLoop::Post(WindowId target, unsigned id, WParam wParam, LParam lParam) {
  // postEvent is thread-safe and keeps the order of events posted to one receiver.
  auto* posted = new CMessageEvent(Message{target, id, wParam, lParam});
  // Qt's own queue lock is invisible to ThreadSanitizer (Qt is not instrumented); this release,
  // paired with the acquire in event(), states the hand-over of the event and of everything the
  // posting thread wrote before it.
  m_posted.fetch_add(1, std::memory_order_release);
  QCoreApplication::postEvent(this, posted);
}

bool CQtMessageLoop::event(QEvent* e) {
  m_posted.load(std::memory_order_acquire);
  if (e->type() == kMessageEvent) {
    m_windows.Dispatch(static_cast<CMessageEvent*>(e)->message());
    return true;
  }
  return QObject::event(e);
}

void CQtMessageLoop::timerEvent(QTimerEvent* e) {
  auto it = m_timerOf.find(e->timerId());
  if (it == m_timerOf.end()) return;
  const TimerKey key = it->second;
  m_windows.Dispatch(Message{key.first, WM_TIMER, key.second, 0});
}

}  // namespace cv
