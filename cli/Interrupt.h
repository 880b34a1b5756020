#pragma once
// Ctrl-C and SIGTERM for cvctl. The first signal asks the running command to stop: the next wait
// of a CWaiter throws CInterrupted, so the engine, its links and the sleep lock are released on
// the way out and main still saves the support log and exits 130 (SIGINT) or 143 (SIGTERM). A
// second signal ends the program at once with the same status.
#include <functional>
#include <stdexcept>
#include <string>

namespace cv::cli {

class CInterrupted : public std::runtime_error {
 public:
  explicit CInterrupted(int signal, std::string where = {})
      : std::runtime_error("interrupted"), m_signal(signal), m_where(std::move(where)) {}
  int Signal() const { return m_signal; }
  int ExitCode() const { return 128 + m_signal; }
  // Where the unit was left ("nothing was written"); empty when the command cannot tell.
  const std::string& Where() const { return m_where; }

 private:
  int m_signal;
  std::string m_where;
};

// Installs the handlers for SIGINT and SIGTERM.
void CatchInterrupts();
// The signal received so far, 0 for none.
int InterruptSignal();
// Throws CInterrupted when a signal has been received.
void ThrowIfInterrupted();
// Runs work, which blocks without a CWaiter (a download); a signal meanwhile calls cancel from
// another thread, and once work has returned CInterrupted is thrown.
void RunInterruptible(const std::function<void()>& work, const std::function<void()>& cancel);

}  // namespace cv::cli
