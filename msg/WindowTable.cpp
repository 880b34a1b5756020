/*
 * Keeps windows by id with an owner link and delivers one message at a time. Each window on the
 * owner chain, from the target upward, may pre-translate the message and stop it; otherwise the
 * target's OnMessage receives it.
 */
#include "msg/WindowTable.h"

#include <vector>

namespace cv {

WindowId CWindowTable::Add(CWindow& window, WindowId owner) {
  const WindowId id = m_nextId++;
  // An owner that is not in the table is stored as 0, which ends the chain.
  m_windows.emplace(id, Entry{&window, m_windows.count(owner) ? owner : 0});
  return id;
}

void CWindowTable::Remove(WindowId window) {
  m_windows.erase(window);
  for (auto& [id, entry] : m_windows) {
    if (entry.owner == window) entry.owner = 0;
  }
}

void CWindowTable::Dispatch(const Message& msg) {
  auto it = m_windows.find(msg.target);
  if (it == m_windows.end()) return;

  // Collect the chain first: a pre-translator may remove windows while it runs.
  std::vector<WindowId> chain;
  for (WindowId w = msg.target; w != 0;) {
    chain.push_back(w);
    auto e = m_windows.find(w);
    w = e == m_windows.end() ? 0 : e->second.owner;
  }
  for (WindowId w : chain) {
    auto e = m_windows.find(w);
    if (e != m_windows.end() && e->second.window->PreTranslateMessage(msg)) return;
  }
  // The target is looked up again because a pre-translator may have removed it.
  it = m_windows.find(msg.target);
  if (it != m_windows.end()) it->second.window->OnMessage(msg);
}

}  // namespace cv
