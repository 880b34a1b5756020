#pragma once
// Waiting helpers for the robustness tests. Real time only bounds a wait as a guard against
// hanging; no test asserts how long anything takes.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "msg/VirtualLoop.h"

namespace cv::robust {

inline constexpr int kGuardMs = 20000;

// Delivers posted messages until done() holds; false if it still does not after guardMs.
inline bool PumpUntil(CVirtualLoop& loop, const std::function<bool()>& done, int guardMs = kGuardMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(guardMs);
  for (;;) {
    loop.RunPending();
    if (done()) return true;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    loop.WaitForPost(static_cast<int>(std::min<long long>(left.count(), 50)));
  }
}

// Threads of this process whose name starts with prefix; the links name theirs "cv-...".
inline int ThreadsNamed(const std::string& prefix) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(entry.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name.starts_with(prefix)) ++count;
  }
  return count;
}

inline int LinkThreadCount() { return ThreadsNamed("cv-"); }

// Polls count() until it equals want (threads end a moment after they are told to); false when it
// still does not after guardMs.
inline bool WaitUntilCount(const std::function<int()>& count, int want, int guardMs = kGuardMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(guardMs);
  while (count() != want) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Open descriptors of this process.
inline int DescriptorCount() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

}  // namespace cv::robust
