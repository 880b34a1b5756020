#pragma once
// A widget's place in the message loop: the window id the engine posts to, and posting to it.
// Pages, tabs and dialogs hold one; it leaves the loop when it is destroyed, so no message
// reaches a widget that is gone.
#include <functional>
#include <utility>

#include "msg/Message.h"

namespace cv::gui {

class CLoopLink final : public CWindow {
 public:
  using Handler = std::function<void(const Message&)>;

  CLoopLink() = default;
  ~CLoopLink() override { Detach(); }
  CLoopLink(const CLoopLink&) = delete;
  CLoopLink& operator=(const CLoopLink&) = delete;

  // Adds the window with the engine (or another window of it) as owner, so the engine sees
  // everything posted here in its pre-translation.
  void Attach(IMessageLoop& loop, WindowId owner, Handler handler) {
    Detach();
    m_loop = &loop;
    m_handler = std::move(handler);
    m_window = loop.AddWindow(*this, owner);
  }
  void Detach() {
    if (m_loop && m_window) m_loop->RemoveWindow(m_window);
    m_loop = nullptr;
    m_window = 0;
  }

  bool Attached() const { return m_loop != nullptr; }
  WindowId Window() const { return m_window; }
  IMessageLoop* Loop() const { return m_loop; }

  // Posts to this window; the owner chain (the engine) sees it on its way.
  void Post(unsigned id, WParam wParam = 0, LParam lParam = 0) const {
    if (m_loop) m_loop->Post(m_window, id, wParam, lParam);
  }
  void SetTimer(unsigned timerId, unsigned periodMs) const {
    if (m_loop) m_loop->SetTimer(m_window, timerId, periodMs);
  }
  void KillTimer(unsigned timerId) const {
    if (m_loop) m_loop->KillTimer(m_window, timerId);
  }

  void OnMessage(const Message& msg) override {
    if (m_handler) m_handler(msg);
  }

 private:
  IMessageLoop* m_loop = nullptr;
  WindowId m_window = 0;
  Handler m_handler;
};

}  // namespace cv::gui
