/*
 * Implements IMessageLoop on a virtual millisecond clock. Posts are queued under a mutex from any
 * thread and delivered only by RunPending. Timers and CallAfter calls are kept with a due time and
 * an arming number from the shared m_seq. Advance fires them one at a time through FireNextDue,
 * draining the queue after each.
 */
#include "msg/VirtualLoop.h"

#include <chrono>

#include "msg/Messages.h"

namespace cv {

WindowId CVirtualLoop::AddWindow(CWindow& window, WindowId owner) {
  return m_windows.Add(window, owner);
}

void CVirtualLoop::RemoveWindow(WindowId window) {
  m_windows.Remove(window);
  // Erases the window's timers so that FireNextDue cannot send WM_TIMER to it.
  std::erase_if(m_timers, [window](const auto& t) { return t.first.first == window; });
}

void CVirtualLoop::SetTimer(WindowId window, unsigned timerId, unsigned periodMs) {
  if (!m_windows.Contains(window)) return;
  const unsigned period = periodMs == 0 ? 1 : periodMs;
  // Re-arming counts from now: period 100 set at t=250 next fires at 350. The fresh seq places it
  // after timers armed earlier that fall due at the same time.
  m_timers[{window, timerId}] = Timer{m_now + period, period, m_seq++};
}

void CVirtualLoop::KillTimer(WindowId window, unsigned timerId) {
  m_timers.erase({window, timerId});
}

void CVirtualLoop::Post(WindowId target, unsigned id, WParam wParam, LParam lParam) {
  {
    std::lock_guard lock(m_queueMutex);
    m_queue.push_back(Message{target, id, wParam, lParam});
  }
  // Wakes a test blocked in WaitForPost on a link thread's post.
  m_queueSignal.notify_all();
}

std::size_t CVirtualLoop::RunPending() {
  std::size_t delivered = 0;
  for (;;) {
    Message msg;
    {
      std::lock_guard lock(m_queueMutex);
      // The queue is checked under the lock on every pass, so messages posted during a dispatch
      // are delivered in this same call.
      if (m_queue.empty()) return delivered;
      msg = m_queue.front();
      m_queue.pop_front();
    }
    // Dispatched outside the lock, so a handler can Post without deadlocking.
    m_windows.Dispatch(msg);
    ++delivered;
  }
}

bool CVirtualLoop::FireNextDue(std::uint64_t limit) {
  // Earliest timer and earliest scheduled call; ties go to whichever was armed first.
  auto timer = m_timers.end();
  for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
    if (timer == m_timers.end() || std::tie(it->second.due, it->second.seq) <
                                       std::tie(timer->second.due, timer->second.seq)) {
      timer = it;
    }
  }
  // m_calls is ordered by (due, seq), so its first entry is the earliest call.
  auto call = m_calls.begin();
  const bool timerDue = timer != m_timers.end() && timer->second.due <= limit;
  const bool callDue = call != m_calls.end() && std::get<0>(call->first) <= limit;
  if (!timerDue && !callDue) return false;

  const bool takeCall =
      callDue && (!timerDue || std::make_tuple(std::get<0>(call->first), std::get<1>(call->first)) <
                                   std::make_tuple(timer->second.due, timer->second.seq));
  if (takeCall) {
    m_now = std::get<0>(call->first);
    auto fn = std::move(call->second);
    m_calls.erase(call);
    fn();
  } else {
    const TimerKey key = timer->first;
    m_now = timer->second.due;
    // The next due time counts from the old due time, not from the time of running: a 100 ms timer
    // first due at 100 fires at 100, 200 and 300 within one Advance(350).
    timer->second.due += timer->second.period;
    timer->second.seq = m_seq++;
    m_windows.Dispatch(Message{key.first, WM_TIMER, key.second, 0});
  }
  RunPending();
  return true;
}

void CVirtualLoop::Advance(std::uint64_t ms) {
  const std::uint64_t limit = m_now + ms;
  RunPending();
  while (FireNextDue(limit)) {
  }
  // The clock ends exactly at the limit even when nothing fired then.
  m_now = limit;
}

void CVirtualLoop::CallAfter(std::uint64_t delayMs, std::function<void()> fn) {
  m_calls.emplace(std::make_tuple(m_now + delayMs, m_seq++), std::move(fn));
}

bool CVirtualLoop::TimerRunning(WindowId window, unsigned timerId) const {
  return m_timers.count({window, timerId}) != 0;
}

unsigned CVirtualLoop::TimerPeriod(WindowId window, unsigned timerId) const {
  auto it = m_timers.find({window, timerId});
  return it == m_timers.end() ? 0 : it->second.period;
}

bool CVirtualLoop::WaitForPost(int timeoutMs) {
  std::unique_lock lock(m_queueMutex);
  // The predicate makes a message queued before the wait return true at once. An empty queue at
  // timeout returns false.
  return m_queueSignal.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [this] { return !m_queue.empty(); });
}

}  // namespace cv
