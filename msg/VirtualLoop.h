#pragma once
// A deterministic message loop on a virtual clock, for tests: nothing happens until the test
// advances time or drains the queue, so engine tests never sleep.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <tuple>

#include "msg/Message.h"
#include "msg/WindowTable.h"

namespace cv {

class CVirtualLoop final : public IMessageLoop {
 public:
  WindowId AddWindow(CWindow& window, WindowId owner = 0) override;
  void RemoveWindow(WindowId window) override;
  void SetTimer(WindowId window, unsigned timerId, unsigned periodMs) override;
  void KillTimer(WindowId window, unsigned timerId) override;
  void Post(WindowId target, unsigned id, WParam wParam = 0, LParam lParam = 0) override;

  // Virtual milliseconds since construction.
  std::uint64_t Now() const { return m_now; }

  // Delivers posted messages in order until the queue is empty, messages posted meanwhile
  // included. Returns the number delivered.
  std::size_t RunPending();

  // Moves the clock forward by ms. Every timer and scheduled call that falls due fires at its
  // own instant, in order of due time (ties in order of arming), and the queue is drained after
  // each one.
  void Advance(std::uint64_t ms);

  // Runs fn on the UI thread at virtual time Now() + delayMs (a scripted unit's reply delay).
  void CallAfter(std::uint64_t delayMs, std::function<void()> fn);

  bool TimerRunning(WindowId window, unsigned timerId) const;
  // Period of a running timer, 0 when it is not running.
  unsigned TimerPeriod(WindowId window, unsigned timerId) const;

  // For tests with real link threads: waits in real time until a message is queued.
  bool WaitForPost(int timeoutMs);

 private:
  struct Timer {
    std::uint64_t due;
    unsigned period;
    std::uint64_t seq;
  };
  using TimerKey = std::pair<WindowId, unsigned>;

  bool FireNextDue(std::uint64_t limit);

  CWindowTable m_windows;
  std::map<TimerKey, Timer> m_timers;
  std::multimap<std::tuple<std::uint64_t, std::uint64_t>, std::function<void()>> m_calls;
  std::uint64_t m_now = 0;
  std::uint64_t m_seq = 0;

  std::mutex m_queueMutex;
  std::condition_variable m_queueSignal;
  std::deque<Message> m_queue;
};

}  // namespace cv
