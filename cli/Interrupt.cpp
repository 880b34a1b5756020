#include "cli/Interrupt.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace cv::cli {
namespace {

// Set by the handler, read by the waits and the download's watcher thread: a lock-free atomic is
// safe both in a signal handler and across threads.
std::atomic<int> g_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

void OnSignal(int signal) {
  if (g_signal.exchange(signal) != 0) _exit(128 + signal);  // the second one: no more waiting
}

}  // namespace

void CatchInterrupts() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int InterruptSignal() { return g_signal.load(); }

void ThrowIfInterrupted() {
  if (const int signal = g_signal.load(); signal != 0) throw CInterrupted(signal);
}

void RunInterruptible(const std::function<void()>& work, const std::function<void()>& cancel) {
  std::atomic<bool> done{false};
  std::thread watcher([&] {
    while (!done.load()) {
      if (g_signal.load() != 0) {
        cancel();
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  work();
  done.store(true);
  watcher.join();
  ThrowIfInterrupted();
}

}  // namespace cv::cli
