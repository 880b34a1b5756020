#include "cli/Interrupt.h"

#include <signal.h>
#include <unistd.h>

namespace cv::cli {
namespace {

volatile sig_atomic_t g_signal = 0;

void OnSignal(int signal) {
  if (g_signal != 0) _exit(128 + signal);  // the second one: no more waiting
  g_signal = signal;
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

int InterruptSignal() { return g_signal; }

void ThrowIfInterrupted() {
  if (const int signal = g_signal; signal != 0) throw CInterrupted(signal);
}

}  // namespace cv::cli
