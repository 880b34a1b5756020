#pragma once
// A program of the build run as a child process: its exit status and output, a guard that kills
// it when it hangs, and kill -9 at a moment the test chooses.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace cv::robust {

struct ChildResult {
  int exitCode = -1;  // -1 when it ended by a signal (its number is in signal)
  int signal = 0;
  std::string out, err;
};

class CChildProcess {
 public:
  // Starts program with args; stdin is /dev/null, stdout and stderr go to temporary files.
  CChildProcess(const std::string& program, const std::vector<std::string>& args);
  // Kills a child that is still running and removes the temporary files.
  ~CChildProcess();
  CChildProcess(const CChildProcess&) = delete;
  CChildProcess& operator=(const CChildProcess&) = delete;

  bool Started() const { return m_pid > 0; }
  pid_t Pid() const { return m_pid; }
  // True while it runs (reaps it when it has ended).
  bool Running();
  // What it has written to stdout so far.
  std::string OutputSoFar() const;
  // Sends SIGKILL now.
  void Kill9();
  // Waits for the end, killing the child after guardSeconds.
  ChildResult Wait(int guardSeconds = 120);

 private:
  pid_t m_pid = -1;
  bool m_reaped = false;
  int m_status = 0;
  std::string m_outPath, m_errPath;
};

// Runs a program to its end.
ChildResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                       int guardSeconds = 120);

// Waits (at most a minute) for cond, polling a child or the unit it talks to.
bool Await(const std::function<bool()>& cond);

}  // namespace cv::robust
