/*
 * Runs a program in a forked child with stdin from /dev/null and stdout and stderr sent to fresh
 * temporary files. The parent polls waitpid every 5 ms until the child exits or the guard deadline
 * passes, then kills and reaps it. It reads both files into the result and deletes them.
 */
#include "ToolRunner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace cv::test {
namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

ToolResult RunTool(const std::string& program, const std::vector<std::string>& args, int guardSeconds) {
  char outPath[] = "/tmp/cvtool-out-XXXXXX";
  char errPath[] = "/tmp/cvtool-err-XXXXXX";
  // mkstemp rewrites the XXXXXX in place, so outPath and errPath name the created files that are
  // read back later.
  const int outFd = mkstemp(outPath);
  const int errFd = mkstemp(errPath);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  // execv needs a null-terminated argv, and the program path doubles as argv[0].
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    dup2(outFd, STDOUT_FILENO);
    dup2(errFd, STDERR_FILENO);
    const int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, STDIN_FILENO);
    execv(program.c_str(), argv.data());
    // Reached only if execv fails, so the parent sees exit code 127.
    _exit(127);
  }
  ToolResult result;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(guardSeconds);
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      // A child ended by a signal has no exit status and reports -1.
      result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // Reaps the killed child; exitCode keeps its default of -1.
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  close(outFd);
  close(errFd);
  result.out = Slurp(outPath);
  result.err = Slurp(errPath);
  unlink(outPath);
  unlink(errPath);
  return result;
}

}  // namespace cv::test
