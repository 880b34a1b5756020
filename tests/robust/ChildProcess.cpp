/*
 * Runs a program as a forked child, with stdin from /dev/null and stdout and stderr sent to
 * mkstemp files, so output can be read both while it runs and after it ends. Running polls waitpid
 * without blocking and records the status once. Wait, Kill9 and the destructor all check m_reaped
 * so the pid is not waited on twice. Wait polls every 2 ms until the child ends or the guard
 * passes, then kills it and reaps it with a blocking wait. Await is a separate helper that tries
 * its condition 6000 times, 10 ms apart.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace cv::robust {
namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string TempFile(const char* pattern) {
  std::string path = pattern;
  // mkstemp rewrites the X's in place and creates the file. Only the path is kept; the child
  // reopens the file by name.
  const int fd = ::mkstemp(path.data());
  if (fd >= 0) ::close(fd);
  return path;
}

}  // namespace

CChildProcess::CChildProcess(const std::string& program, const std::vector<std::string>& args)
    : m_outPath(TempFile("/tmp/cvrobust-out-XXXXXX")), m_errPath(TempFile("/tmp/cvrobust-err-XXXXXX")) {
  // argv points into program and args, which are still alive in the child's copy of memory when
  // execv runs.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  m_pid = ::fork();
  if (m_pid == 0) {
    const int out = ::open(m_outPath.c_str(), O_WRONLY | O_TRUNC);
    const int err = ::open(m_errPath.c_str(), O_WRONLY | O_TRUNC);
    const int in = ::open("/dev/null", O_RDONLY);
    // Exit code 126 means a redirect could not be opened; 127 means execv itself returned.
    if (out < 0 || err < 0 || in < 0) ::_exit(126);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    ::dup2(in, STDIN_FILENO);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
}

CChildProcess::~CChildProcess() {
  if (Running()) {
    Kill9();
    Wait(10);
  }
  ::unlink(m_outPath.c_str());
  ::unlink(m_errPath.c_str());
}

bool CChildProcess::Running() {
  if (m_pid <= 0 || m_reaped) return false;
  if (::waitpid(m_pid, &m_status, WNOHANG) == m_pid) m_reaped = true;
  return !m_reaped;
}

void CChildProcess::Kill9() {
  if (m_pid > 0 && !m_reaped) ::kill(m_pid, SIGKILL);
}

std::string CChildProcess::OutputSoFar() const { return Slurp(m_outPath); }

ChildResult CChildProcess::Wait(int guardSeconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(guardSeconds);
  while (Running()) {
    if (std::chrono::steady_clock::now() > deadline) {
      Kill9();
      ::waitpid(m_pid, &m_status, 0);
      m_reaped = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ChildResult result;
  if (m_reaped) {
    if (WIFEXITED(m_status)) result.exitCode = WEXITSTATUS(m_status);
    if (WIFSIGNALED(m_status)) result.signal = WTERMSIG(m_status);
  }
  result.out = Slurp(m_outPath);
  result.err = Slurp(m_errPath);
  return result;
}

ChildResult RunProgram(const std::string& program, const std::vector<std::string>& args, int guardSeconds) {
  CChildProcess child(program, args);
  return child.Wait(guardSeconds);
}

bool Await(const std::function<bool()>& cond) {
  for (int i = 0; i < 6000; ++i) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace cv::robust
