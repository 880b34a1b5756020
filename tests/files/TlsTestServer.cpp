#include "files/TlsTestServer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace cv::test {
namespace {

// Starts argv[0] (looked up in PATH) in dir with its output in outFile; -1 on failure.
pid_t Spawn(const std::vector<std::string>& args, const std::filesystem::path& dir,
            const std::filesystem::path& outFile) {
  std::vector<char*> argv;
  for (const std::string& a : args) {
    argv.push_back(const_cast<char*>(a.c_str()));
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

bool RunToEnd(const std::vector<std::string>& args, const std::filesystem::path& dir) {
  const pid_t pid = Spawn(args, dir, dir / "command.log");
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

bool MakeCertificate(const std::filesystem::path& dir, const std::string& name,
                     const std::string& subject) {
  return RunToEnd({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                   "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", name + ".key", "-out",
                   name + ".pem", "-days", "2", "-subj", "/CN=" + subject, "-addext",
                   "subjectAltName=IP:127.0.0.1,DNS:localhost"},
                  dir);
}

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

bool CTlsTestServer::Available() {
  TempDir dir;
  return RunToEnd({"openssl", "version"}, dir.Path());
}

CTlsTestServer::CTlsTestServer() = default;

CTlsTestServer::~CTlsTestServer() {
  if (m_pid > 0) {
    ::kill(m_pid, SIGTERM);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
  }
}

bool CTlsTestServer::Start() {
  const auto dir = m_dir.Path();
  std::filesystem::create_directories(Root());
  if (!MakeCertificate(dir, "cert", "127.0.0.1") || !MakeCertificate(dir, "other", "stranger")) {
    m_error = "openssl req failed: " + Slurp(dir / "command.log");
    return false;
  }
  const auto log = dir / "server.log";
  m_pid = Spawn({"openssl", "s_server", "-accept", "127.0.0.1:0", "-cert", (dir / "cert.pem").string(),
                 "-key", (dir / "cert.key").string(), "-WWW"},
                Root(), log);
  if (m_pid <= 0) {
    m_error = "cannot start openssl s_server";
    return false;
  }
  // The server names its port once it listens; a generous guard only against a hang.
  const std::string marker = "ACCEPT 127.0.0.1:";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string text = Slurp(log);
    const std::size_t at = text.find(marker);
    if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
      m_port = std::stoi(text.substr(at + marker.size()));
      return m_port > 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  m_error = "openssl s_server did not start: " + Slurp(log);
  return false;
}

}  // namespace cv::test
