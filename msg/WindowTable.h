#pragma once
// The windows known to a loop and the delivery of one message: pre-translation along the owner
// chain, then the target. Shared by both loop implementations; UI thread only.
#include <unordered_map>

#include "msg/Message.h"

namespace cv {

class CWindowTable {
 public:
  WindowId Add(CWindow& window, WindowId owner);
  void Remove(WindowId window);
  bool Contains(WindowId window) const { return m_windows.count(window) != 0; }

  // Delivers msg; a message for an unknown window is dropped.
  void Dispatch(const Message& msg);

 private:
  struct Entry {
    CWindow* window;
    WindowId owner;
  };
  std::unordered_map<WindowId, Entry> m_windows;
  WindowId m_nextId = 1;
};

}  // namespace cv
