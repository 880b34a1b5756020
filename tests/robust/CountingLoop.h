#pragma once
// A message loop in front of another that counts, per window, the ticks of each timer it
// delivers. The fault matrix measures an engine's time-outs in its own ticks this way, never in
// real time.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "msg/Message.h"

namespace cv::robust {

class CCountingLoop final : public IMessageLoop {
 public:
  explicit CCountingLoop(IMessageLoop& real);
  // The windows added through this loop must have been removed before.
  ~CCountingLoop() override;
  CCountingLoop(const CCountingLoop&) = delete;
  CCountingLoop& operator=(const CCountingLoop&) = delete;

  WindowId AddWindow(CWindow& window, WindowId owner = 0) override;
  void RemoveWindow(WindowId window) override { m_real.RemoveWindow(window); }
  void SetTimer(WindowId window, unsigned timerId, unsigned periodMs) override {
    m_real.SetTimer(window, timerId, periodMs);
  }
  void KillTimer(WindowId window, unsigned timerId) override { m_real.KillTimer(window, timerId); }
  void Post(WindowId target, unsigned id, WParam wParam = 0, LParam lParam = 0) override {
    m_real.Post(target, id, wParam, lParam);
  }

  // Ticks of timer timerId delivered to the window so far.
  std::uint64_t Ticks(WindowId window, unsigned timerId) const;
  // The timer whose tick the window is handling right now; 0 outside a tick.
  unsigned TimerInProgress(WindowId window) const;
  // Called with every message a window added here receives, before the window handles it.
  std::function<void(WindowId, const Message&)> observer;

 private:
  class CProxy;

  IMessageLoop& m_real;
  // Kept until the loop goes: a window may be removed while one of its own messages is handled.
  std::map<WindowId, std::unique_ptr<CProxy>> m_proxies;
  std::map<std::pair<WindowId, unsigned>, std::uint64_t> m_ticks;
  std::map<WindowId, unsigned> m_inProgress;
};

}  // namespace cv::robust
