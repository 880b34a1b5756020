// The simulated unit on real byte channels: a pseudo-terminal and loopback TCP, restarts, the
// unit being pulled and plugged in again, bad input, and the cvsim program itself.
// Waits are bounded by generous time limits only as a guard against hanging.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sim/SimServer.h"

extern char** environ;

namespace cv {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kGuard = std::chrono::seconds(10);

// Reads until `want` has arrived (returns everything read), the peer closes, or the guard ends.
std::string ReadUntil(int fd, const std::string& want, bool* closed = nullptr) {
  std::string got;
  const auto end = Clock::now() + kGuard;
  while (got.find(want) == std::string::npos && Clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    char buf[1024];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
      if (closed) *closed = true;
      break;
    }
    if (n > 0) got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

bool WaitFor(const std::function<bool()>& condition) {
  const auto end = Clock::now() + kGuard;
  while (!condition()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, 50);
      continue;
    }
    ASSERT_GT(n, 0) << std::strerror(errno);
    done += static_cast<std::size_t>(n);
  }
}

int OpenSerial(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  termios tio{};
  ::tcgetattr(fd, &tio);
  ::cfmakeraw(&tio);
  ::tcsetattr(fd, TCSANOW, &tio);
  return fd;
}

int ConnectTcp(std::uint16_t port, int* error = nullptr) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (error) *error = errno;
    ::close(fd);
    return -1;
  }
  return fd;
}

std::string HexChunk(int seed) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (int i = 0; i < 32; ++i) text += digits[(seed * 7 + i * 5) % 16];
  return text;
}

TEST(SimServerPty, AnswersRestartsIntoTheBootLoaderAndComesBackAtTheSamePath) {
  const std::string link = ::testing::TempDir() + "cvsim_test_tty." + std::to_string(::getpid());
  SimServerOptions options;
  options.linkPath = link;
  options.restartDelayMs = 100;
  options.baud = 115200;  // paced characters must still make whole replies
  CSimServer server(options);
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  EXPECT_EQ(server.Path(), link);

  int fd = OpenSerial(link);
  ASSERT_GE(fd, 0);
  WriteAll(fd, "(OpenUB)");
  EXPECT_EQ(ReadUntil(fd, ")"), "(MIRSADELF)");
  WriteAll(fd, "(JumpBP)");
  EXPECT_EQ(ReadUntil(fd, ")"), "(DONE)");
  ASSERT_TRUE(WaitFor([&] { return server.RestartCount() == 1; }));
  WriteAll(fd, "(OpenUB)");
  EXPECT_EQ(ReadUntil(fd, ")"), "(TOLBARUK)");

  // A transfer through the real line, every character echoed.
  WriteAll(fd, "(DownFW)");
  EXPECT_EQ(ReadUntil(fd, ")"), "(OKAY)");
  WriteAll(fd, "S");
  EXPECT_EQ(ReadUntil(fd, "A"), "A");
  WriteAll(fd, "01");
  EXPECT_EQ(ReadUntil(fd, "01"), "01");
  WriteAll(fd, "00");
  EXPECT_EQ(ReadUntil(fd, "00"), "00");
  WriteAll(fd, "O");
  EXPECT_EQ(ReadUntil(fd, "A"), "A");
  for (int chunk = 0; chunk < 16; ++chunk) {
    WriteAll(fd, HexChunk(chunk));
    std::string echo = ReadUntil(fd, HexChunk(chunk));
    ASSERT_EQ(echo, HexChunk(chunk));
  }
  WriteAll(fd, "X");
  EXPECT_EQ(ReadUntil(fd, "A"), "A");
  EXPECT_EQ(server.WithUnit([](CSimUnit& u) { return u.Image().size(); }), 256u);
  ::close(fd);

  // Pulled: the path goes away. Plugged in again: the same path leads to the unit.
  server.Stop();
  struct stat st{};
  EXPECT_NE(::lstat(link.c_str(), &st), 0);
  ASSERT_TRUE(server.Start(&error)) << error;
  fd = OpenSerial(link);
  ASSERT_GE(fd, 0);
  WriteAll(fd, "(OpenUB)");
  EXPECT_EQ(ReadUntil(fd, ")"), "(TOLBARUK)");  // still in its boot loader
  ::close(fd);
}

// A paced answer never leaves before its time: the command's characters in, then the answer's
// out, one character time each. A UART hands it over as it goes; a USB virtual port at once,
// when its last character is due. The unit keeps each answer and the reaction to it.
TEST(SimServerPty, PacedAnswersComeAtTheirTimeAPieceOrWholeAndEachReactionIsKept) {
  for (const bool whole : {false, true}) {
    SCOPED_TRACE(whole ? "whole answers" : "a character at a time");
    SimServerOptions options;
    options.baud = 2400;  // 4.17 ms a character: what arrives early cannot hide in the noise
    options.wholeAnswers = whole;
    options.recordExchanges = true;
    CSimServer server(options);
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    const int fd = OpenSerial(server.Path());
    ASSERT_GE(fd, 0);
    const auto charTime = std::chrono::microseconds(10'000'000 / options.baud);

    const auto sent = Clock::now();
    WriteAll(fd, "(OpenUB)");
    std::vector<std::pair<Clock::duration, std::string>> reads;  // since sent, what one read gave
    std::string got;
    const auto end = Clock::now() + kGuard;
    while (got.find(')') == std::string::npos && Clock::now() < end) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char buf[64];
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) continue;
      reads.emplace_back(Clock::now() - sent, std::string(buf, static_cast<std::size_t>(n)));
      got += reads.back().second;
    }
    ASSERT_EQ(got, "(MIRSADELF)");
    // The first character back follows the command's eight and its own; the last, ten more.
    EXPECT_GE(reads.front().first, 9 * charTime);
    EXPECT_GE(reads.back().first, 19 * charTime);
    if (whole) {
      EXPECT_EQ(reads.size(), 1u);
    }

    EXPECT_TRUE(server.TakeExchanges().empty()) << "no reaction to the answer yet";
    WriteAll(fd, "(OpenUB)");
    EXPECT_EQ(ReadUntil(fd, ")"), "(MIRSADELF)");
    const std::vector<SimExchange> exchanges = server.TakeExchanges();
    ASSERT_EQ(exchanges.size(), 1u);
    EXPECT_GE(exchanges[0].lateNs, 0);
    EXPECT_GT(exchanges[0].reactionNs, 0);
    EXPECT_TRUE(server.TakeExchanges().empty()) << "taken once";
    ::close(fd);
  }
}

TEST(SimServerPty, NeverReplacesAFileThatIsNotALink) {
  const std::string path = ::testing::TempDir() + "cvsim_not_a_link." + std::to_string(::getpid());
  { std::ofstream(path) << "keep me"; }
  SimServerOptions options;
  options.linkPath = path;
  CSimServer server(options);
  std::string error;
  EXPECT_FALSE(server.Start(&error));
  std::ifstream in(path);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "keep me");
  std::remove(path.c_str());
}

TEST(SimServerTcp, ServesOneConnectionAtATimeAndRefusesWhileRestarting) {
  SimServerOptions options;
  options.transport = SimServerOptions::Transport::kTcp;
  options.restartDelayMs = 1500;
  CSimServer server(options);
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  ASSERT_NE(server.Port(), 0);

  int first = ConnectTcp(server.Port());
  ASSERT_GE(first, 0);
  WriteAll(first, "SEQNFFFFFFFFFFFF\n(OpenIP)");
  EXPECT_EQ(ReadUntil(first, ")"), "(MIRSADELF)");

  // A new connection replaces the one being served.
  int second = ConnectTcp(server.Port());
  ASSERT_GE(second, 0);
  bool closed = false;
  ReadUntil(first, "never", &closed);
  EXPECT_TRUE(closed);
  ::close(first);
  WriteAll(second, "(OpenIP)(JumpBP)");
  closed = false;
  EXPECT_EQ(ReadUntil(second, "never", &closed), "(MIRSADELF)(DONE)");
  EXPECT_TRUE(closed);  // the unit restarts: the connection ends after the acknowledgement
  ::close(second);

  int refused = 0;
  int attempt = ConnectTcp(server.Port(), &refused);
  if (server.Restarting()) {
    // Still away after the attempt, so the attempt met the closed port.
    EXPECT_LT(attempt, 0);
    EXPECT_EQ(refused, ECONNREFUSED);
  }
  if (attempt >= 0) ::close(attempt);

  ASSERT_TRUE(WaitFor([&] { return server.RestartCount() == 1; }));
  int third = ConnectTcp(server.Port());
  ASSERT_GE(third, 0);
  WriteAll(third, "(OpenIP)");
  EXPECT_EQ(ReadUntil(third, ")"), "(TOLBARUK)");
  ::close(third);
}

TEST(SimServerTcp, BadInputDoesNotStopTheUnit) {
  SimServerOptions options;
  options.transport = SimServerOptions::Transport::kTcp;
  CSimServer server(options);
  ASSERT_TRUE(server.Start());
  int fd = ConnectTcp(server.Port());
  ASSERT_GE(fd, 0);
  std::mt19937 random(7);
  std::string junk(1 << 16, '\0');
  for (char& c : junk) c = static_cast<char>(random());
  WriteAll(fd, junk);
  WriteAll(fd, "(" + std::string(100000, 'Z') + ")(ReadIRO[99])(Nope)\r\n");
  WriteAll(fd, "(OpenIP)");
  std::string got = ReadUntil(fd, "(MIRSADELF)");
  EXPECT_NE(got.find("(MIRSADELF)"), std::string::npos);
  ::close(fd);
  EXPECT_TRUE(server.WithUnit([](CSimUnit& u) { return u.Mode() == SimMode::kApplication; }));
}

#ifdef CVSIM_PATH
TEST(CvsimProgram, ServesTcpSavesItsStateAndEndsCleanlyOnSigterm) {
  const std::string state = ::testing::TempDir() + "cvsim_program_state.txt." + std::to_string(::getpid());
  std::remove(state.c_str());
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const char* argv[] = {CVSIM_PATH, "--tcp", "0", "--model", "CV3100", "--state", state.c_str(),
                        "--noise", nullptr};
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawn(&pid, CVSIM_PATH, &actions, nullptr, const_cast<char**>(argv), environ),
            0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);

  const std::string first = ReadUntil(out[0], "\n");
  ASSERT_EQ(first.rfind("tcp ", 0), 0u) << first;
  const int port = std::stoi(first.substr(4));
  int fd = ConnectTcp(static_cast<std::uint16_t>(port));
  ASSERT_GE(fd, 0);
  WriteAll(fd, "SEQNFFFFFFFFFFFF\n(OpenIP)(ReadDN)(SaveUN<Foyer>)");
  std::string got = ReadUntil(fd, "(DONE)");
  EXPECT_NE(got.find("(MIRSADELF)"), std::string::npos) << got;
  EXPECT_NE(got.find("(ZN-CV3100)"), std::string::npos) << got;
  ::close(fd);

  ::kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ::close(out[0]);

  std::ifstream in(state);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("model=CV3100\n"), std::string::npos);
  EXPECT_NE(text.str().find("unitName=Foyer           \n"), std::string::npos);
  std::remove(state.c_str());
}
#endif

}  // namespace
}  // namespace cv
