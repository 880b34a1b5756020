#pragma once
// Windows, messages and the loop that carries them between the engines, the links and the pages.
#include <cstdint>

namespace cv {

// A window is any receiver of messages: an engine's frame, a page, a tab, a dialog, a headless
// page of the command-line tool. 0 is "no window"; ids are never reused within a process.
using WindowId = std::uint32_t;
using WParam = std::uintptr_t;
using LParam = std::intptr_t;

struct Message {
  WindowId target = 0;
  unsigned id = 0;
  WParam wParam = 0;
  LParam lParam = 0;
};

class CWindow {
 public:
  virtual ~CWindow() = default;

  // Sees every message bound for this window or for any window it owns (directly or through
  // other owned windows) before the target does. Returning true swallows the message.
  virtual bool PreTranslateMessage(const Message& /*msg*/) { return false; }

  virtual void OnMessage(const Message& msg) = 0;
};

class IMessageLoop {
 public:
  virtual ~IMessageLoop() = default;

  // UI thread only. The window must stay alive until RemoveWindow; an owner must be added first.
  virtual WindowId AddWindow(CWindow& window, WindowId owner = 0) = 0;
  // UI thread only. Stops the window's timers; messages still queued for it are dropped.
  virtual void RemoveWindow(WindowId window) = 0;

  // UI thread only. Starts (or restarts with the new period) timer `timerId` of `window`; each
  // expiry delivers WM_TIMER with wParam = timerId. Period 0 is taken as 1 ms.
  virtual void SetTimer(WindowId window, unsigned timerId, unsigned periodMs) = 0;
  virtual void KillTimer(WindowId window, unsigned timerId) = 0;

  // Any thread; never blocks on the UI thread. Messages are delivered one at a time on the UI
  // thread in the order they were posted. A message for an unknown or removed window is dropped.
  virtual void Post(WindowId target, unsigned id, WParam wParam = 0, LParam lParam = 0) = 0;
};

}  // namespace cv
