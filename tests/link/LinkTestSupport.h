#pragma once
// Helpers for the link tests: a message-box recorder, real-time waiting on the virtual loop's
// queue (only as a guard against hanging), and a count of the process's threads.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "msg/MessageBox.h"
#include "msg/VirtualLoop.h"
#include "support/TextLog.h"

namespace cv::test {

inline constexpr int kGenerousMs = 10000;

// Records every message box raised while it lives, from any thread.
class CMessageBoxCapture {
 public:
  CMessageBoxCapture() { SetMessageBoxHook(m_log.Sink()); }
  ~CMessageBoxCapture() { SetMessageBoxHook({}); }
  CMessageBoxCapture(const CMessageBoxCapture&) = delete;
  CMessageBoxCapture& operator=(const CMessageBoxCapture&) = delete;

  std::vector<std::string> Texts() const { return m_log.Texts(); }

 private:
  CTextLog m_log;
};

// Delivers posted messages until done() holds; false if it still does not after timeoutMs.
inline bool RunUntil(CVirtualLoop& loop, const std::function<bool()>& done,
                     int timeoutMs = kGenerousMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    loop.RunPending();
    if (done()) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    loop.WaitForPost(static_cast<int>(left.count()));
  }
}

// For conditions no message announces (a thread ending by itself).
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = kGenerousMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Threads of the links still alive in this process. Counted by name, because sanitizer runtimes
// and libraries start helper threads of their own at any time.
inline std::size_t ThreadCount() {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(entry.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name.starts_with("cv-")) ++count;
  }
  return count;
}

}  // namespace cv::test
