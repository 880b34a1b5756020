/*
 * Each window added here is wrapped in a proxy, and the proxy is registered with the real loop in
 * the window's place, so every message reaches the proxy first. On WM_TIMER the proxy counts the
 * tick under the window id and timer id and marks that timer in progress. It then calls the
 * observer, hands the message to the window, and clears the mark afterwards.
 */
#include "CountingLoop.h"

#include "msg/Messages.h"

namespace cv::robust {

class CCountingLoop::CProxy final : public CWindow {
 public:
  CProxy(CCountingLoop& loop, CWindow& window) : m_loop(loop), m_window(window) {}
  bool PreTranslateMessage(const Message& msg) override { return m_window.PreTranslateMessage(msg); }
  void OnMessage(const Message& msg) override {
    const bool tick = msg.id == WM_TIMER;
    if (tick) {
      ++m_loop.m_ticks[{id, static_cast<unsigned>(msg.wParam)}];
      m_loop.m_inProgress[id] = static_cast<unsigned>(msg.wParam);
    }
    if (m_loop.observer) m_loop.observer(id, msg);
    m_window.OnMessage(msg);
    if (tick) m_loop.m_inProgress[id] = 0;
  }
  WindowId id = 0;

 private:
  CCountingLoop& m_loop;
  CWindow& m_window;
};

CCountingLoop::CCountingLoop(IMessageLoop& real) : m_real(real) {}
CCountingLoop::~CCountingLoop() = default;

WindowId CCountingLoop::AddWindow(CWindow& window, WindowId owner) {
  auto proxy = std::make_unique<CProxy>(*this, window);
  const WindowId id = m_real.AddWindow(*proxy, owner);
  // The real loop assigns the id only on registration, so the proxy learns it afterwards.
  proxy->id = id;
  m_proxies[id] = std::move(proxy);
  return id;
}

std::uint64_t CCountingLoop::Ticks(WindowId window, unsigned timerId) const {
  const auto it = m_ticks.find({window, timerId});
  // A pair that never ticked counts 0.
  return it == m_ticks.end() ? 0 : it->second;
}

unsigned CCountingLoop::TimerInProgress(WindowId window) const {
  const auto it = m_inProgress.find(window);
  return it == m_inProgress.end() ? 0 : it->second;
}

}  // namespace cv::robust
