// Phase faults of the simulated unit: one fault at one moment of the conversation (a command's
// N-th occurrence, the first "A" or an echo of a transfer), and what the transports do with a
// torn link.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "sim/SimFaultText.h"
#include "sim/SimServer.h"

// Passed to posix_spawn so that cvsim runs with this test's environment.
extern char** environ;

namespace cv {
namespace {

using Clock = std::chrono::steady_clock;

// A CV3200 unit with exactly one phase fault armed. By default it starts in application mode.
CSimUnit UnitWith(SimPhaseFault fault, SimMode mode = SimMode::kApplication) {
  CSimUnit unit(SimModel::kCV3200, mode);
  SimFaults faults;
  faults.phaseFaults.push_back(std::move(fault));
  unit.SetFaults(faults);
  return unit;
}

// If the text does not parse, the test records a failure and carries on with a default fault
// instead of stopping.
SimPhaseFault Fault(const char* written) {
  std::string error;
  const auto fault = ParsePhaseFault(written, &error);
  EXPECT_TRUE(fault) << error;
  return fault.value_or(SimPhaseFault{});
}

struct CommandCase {
  const char* written;
  const char* second;  // the answer to the second "(SaveUN<...>)", the faulted one
  bool obeyed;         // whether the second name was stored
};

TEST(SimPhaseFaults, ACommandFaultFiresOnceAtItsOccurrence) {
  // silence answers nothing and stores nothing, and wrong answers "(ERROR)" without storing. noise
  // puts junk bytes before the usual "(DONE)" and still stores the name.
  const CommandCase cases[] = {
      {"silence@SaveUN#2", "", false},
      {"wrong@SaveUN#2", "(ERROR)", false},
      {"noise@SaveUN#2", "\r\n#~!\n.x\r(DONE)", true},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.written);
    CSimUnit unit = UnitWith(Fault(c.written));
    EXPECT_EQ(unit.Feed("(SaveUN<FIRST>)"), "(DONE)");
    EXPECT_EQ(unit.Feed("(SaveUN<SECOND>)"), c.second);
    // The name is read back padded with trailing spaces, so the comparisons include that padding.
    EXPECT_EQ(unit.UnitName(), c.obeyed ? "SECOND          " : "FIRST           ");
    EXPECT_EQ(unit.PhaseFaultsFired(), 1);
    // Spent: the third is answered as usual.
    EXPECT_EQ(unit.Feed("(SaveUN<THIRD>)"), "(DONE)");
    EXPECT_EQ(unit.UnitName(), "THIRD           ");
  }
}

TEST(SimPhaseFaults, ATearStopsTheUnitUntilItsLinkIsReset) {
  CSimUnit unit = UnitWith(Fault("tear@ReadDN"));
  // The tear comes at the second command, ReadDN. Only OpenUB's answer comes back, and ReadUN, fed
  // in the same call, gets nothing.
  EXPECT_EQ(unit.Feed("(OpenUB)(ReadDN)(ReadUN)"), "(MIRSADELF)");
  EXPECT_TRUE(unit.TearRequested());
  EXPECT_EQ(unit.Feed("(ReadUN)"), "");
  unit.ResetLink();
  EXPECT_FALSE(unit.TearRequested());
  // After ResetLink the fault is spent, so the same ReadDN is answered with the device name.
  EXPECT_EQ(unit.Feed("(ReadDN)"), "(ZN-CV3200)");
}

TEST(SimPhaseFaults, LinesAreCommandsToo) {
  CSimUnit unit = UnitWith(Fault("silence@GETRTC#2"));
  // The bare line form counts as an occurrence too. The first GETRTC gets its 28-byte answer, the
  // second is silenced and the third is answered again.
  EXPECT_EQ(unit.Feed("\rGETRTC\r").size(), 28u);
  EXPECT_EQ(unit.Feed("\rGETRTC\r"), "");
  EXPECT_EQ(unit.Feed("\rGETRTC\r").size(), 28u);
}

struct TransferCase {
  const char* written;
  std::string answerToS;
  std::string echoes;  // the answer to "01" "00"
};

// In the boot loader "(DownFW)" and then "S" start a transfer, and each character sent afterwards
// is echoed. wrong@echo:3 turns the third echo, a "0", into "1", giving "0110". silence@echo:2
// drops the "1", giving "000". noise@echo:1 puts junk before the first echo.
TEST(SimPhaseFaults, TransferAnswersCanBeFaulted) {
  const TransferCase cases[] = {
      {"silence@start", "", "0100"},
      {"wrong@start", "N", "0100"},
      {"noise@start", "\r\n#~!\n.x\rA", "0100"},
      {"wrong@echo:3", "A", "0110"},
      {"silence@echo:2", "A", "000"},
      {"noise@echo:1", "A", "\r\n#~!\n.x\r0100"},
  };
  for (const TransferCase& c : cases) {
    SCOPED_TRACE(c.written);
    CSimUnit unit = UnitWith(Fault(c.written), SimMode::kBootLoader);
    ASSERT_EQ(unit.Feed("(DownFW)"), "(OKAY)");
    EXPECT_EQ(unit.Feed("S"), c.answerToS);
    std::string echoes;
    for (char ch : std::string("0100")) echoes += unit.Feed(std::string(1, ch));
    EXPECT_EQ(echoes, c.echoes);
    EXPECT_EQ(unit.PhaseFaultsFired(), 1);
  }
}

TEST(SimPhaseFaults, TextFormReadsAndWritesBack) {
  // Each valid text must be written back exactly as it was read.
  for (const char* written : {"silence@ReadUN", "wrong@OpenUB#3", "tear@start", "noise@echo:600"}) {
    const auto fault = ParsePhaseFault(written);
    ASSERT_TRUE(fault) << written;
    EXPECT_EQ(PhaseFaultText(*fault), written);
  }
  // Rejected forms: no target, an unknown kind, an empty target, echo number 0 (while echo:1 is
  // accepted above), a space in the mnemonic and a non-numeric occurrence. Each one must come with
  // an error text.
  for (const char* bad : {"silence", "loud@ReadUN", "wrong@", "tear@echo:0", "noise@Read UN", "wrong@OpenUB#x"}) {
    std::string error;
    EXPECT_FALSE(ParsePhaseFault(bad, &error)) << bad;
    EXPECT_FALSE(error.empty());
  }
  // In a list, "#" lines and empty lines are skipped and surrounding spaces are trimmed. "#2"
  // after a mnemonic becomes occurrence 2.
  const auto list = ParsePhaseFaults("# matrix\n\nsilence@ReadUN\n  tear@DownFW#2  \n");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[1].mnemonic, "DownFW");
  EXPECT_EQ((*list)[1].occurrence, 2);
  // A single unparsable line fails the whole list.
  EXPECT_FALSE(ParsePhaseFaults("silence@ReadUN\nnonsense\n"));
}

// --- the transports ---------------------------------------------------------------------

bool WaitFor(const std::function<bool()>& condition) {
  // Polls every 5 ms and gives up after 10 s.
  const auto end = Clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Reads until `want` has arrived, or the end of the line (-1 in *end with errno), or the guard.
std::string ReadUntil(int fd, const std::string& want, int* endErrno = nullptr) {
  std::string got;
  const auto end = Clock::now() + std::chrono::seconds(10);
  // Pass a want that never arrives, such as "never", to read until the line ends or the 10 s guard
  // runs out.
  while (got.find(want) == std::string::npos && Clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    // The poll waits 50 ms, so the deadline is checked again even while nothing arrives.
    if (::poll(&p, 1, 50) <= 0) continue;
    char buf[512];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // A read of 0 is end of file and gives 0 in *endErrno. EAGAIN and EINTR are retried, since the
    // terminal is opened non-blocking. Any other error ends the read with its errno.
    if (n <= 0 && !(n < 0 && (errno == EAGAIN || errno == EINTR))) {
      if (endErrno) *endErrno = n == 0 ? 0 : errno;
      break;
    }
    if (n > 0) got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

// A blocking connect to loopback. It returns -1 and closes the socket when the connect fails.
int Dial(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TEST(SimServerTear, TcpResetsTheConnectionAndTakesTheNextOne) {
  SimServerOptions options;
  options.transport = SimServerOptions::Transport::kTcp;
  CSimServer server(options, UnitWith(Fault("tear@ReadUN")));
  ASSERT_TRUE(server.Start());
  const int first = Dial(server.Port());
  ASSERT_GE(first, 0);
  ASSERT_EQ(::write(first, "(ReadDN)(ReadUN)", 16), 16);
  int endErrno = -1;
  // The first command is answered, then the tear resets the connection instead of closing it
  // cleanly.
  EXPECT_EQ(ReadUntil(first, "never", &endErrno), "(ZN-CV3200)");
  EXPECT_EQ(endErrno, ECONNRESET);
  ::close(first);
  EXPECT_EQ(server.TearCount(), 1);

  // The server takes a new connection after the tear, and the spent fault lets ReadUN be answered.
  const int second = Dial(server.Port());
  ASSERT_GE(second, 0);
  ASSERT_EQ(::write(second, "(ReadUN)", 8), 8);
  EXPECT_EQ(ReadUntil(second, ")"), "(CORVANE UNIT    )");
  ::close(second);
}

TEST(SimServerTear, APseudoTerminalIsUnpluggedAndComesBackAtItsLink) {
  const std::string link = ::testing::TempDir() + "cvsim_tear_tty." + std::to_string(::getpid());
  SimServerOptions options;
  // linkPath is the name the test opens. After a tear the line comes back under it about unplugMs
  // later.
  options.linkPath = link;
  options.unplugMs = 100;
  CSimServer server(options, UnitWith(Fault("tear@ReadUN")));
  ASSERT_TRUE(server.Start());
  auto open = [&] {
    // Raw mode, so the bytes pass through the terminal unchanged. Non-blocking, which is why
    // ReadUntil retries on EAGAIN.
    const int fd = ::open(link.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fd;
    termios tio{};
    ::tcgetattr(fd, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(fd, TCSANOW, &tio);
    return fd;
  };
  int fd = open();
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "(ReadDN)(ReadUN)", 16), 16);
  int endErrno = -1;
  EXPECT_EQ(ReadUntil(fd, "never", &endErrno), "(ZN-CV3200)");
  // The other end of the line is gone: end of file or an I/O error, never more data.
  EXPECT_TRUE(endErrno == 0 || endErrno == EIO) << endErrno;
  ::close(fd);
  EXPECT_EQ(server.TearCount(), 1);

  // Plugged in again: the link leads to a working line (under the same name or a new one).
  ASSERT_TRUE(WaitFor([&] {
    fd = open();
    return fd >= 0;
  }));
  ASSERT_EQ(::write(fd, "(ReadUN)", 8), 8);
  EXPECT_EQ(ReadUntil(fd, ")"), "(CORVANE UNIT    )");
  ::close(fd);
  server.Stop();
  // symlink_status looks at the link itself, so even a dangling link left behind would count as
  // still present.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

#ifdef CVSIM_PATH
// cvsim's fault file: armed at start, armed afresh on SIGHUP.
TEST(CvsimFaultFile, ArmsItsFaultsAtStartAndAgainOnHangUp) {
  const std::string faults = ::testing::TempDir() + "cvsim_faults.txt." + std::to_string(::getpid());
  std::ofstream(faults) << "# first\nsilence@ReadUN\n";
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // The child drops its copy of the read end. The parent then closes the write end, so the pipe
  // ends when cvsim exits.
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const char* argv[] = {CVSIM_PATH, "--tcp", "0", "--fault-file", faults.c_str(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawn(&pid, CVSIM_PATH, &actions, nullptr, const_cast<char**>(argv), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  const std::string first = ReadUntil(out[0], "\n");
  // Asked for TCP port 0, cvsim prints "tcp <port>" first. The test checks that prefix and reads
  // the number after its 4 characters.
  ASSERT_EQ(first.rfind("tcp ", 0), 0u) << first;
  const int fd = Dial(static_cast<std::uint16_t>(std::stoi(first.substr(4))));
  ASSERT_GE(fd, 0);

  // The unit name is not answered, the device name is.
  ASSERT_EQ(::write(fd, "(ReadUN)(ReadDN)", 16), 16);
  // ReadUN is silenced, so the first ")" read belongs to ReadDN's answer.
  EXPECT_EQ(ReadUntil(fd, ")"), "(ZN-CV3200)");

  // Re-armed: the next device-name read (whichever comes first after the signal) is answered
  // wrong.
  std::ofstream(faults, std::ios::trunc) << "wrong@ReadDN\n";
  ::kill(pid, SIGHUP);
  std::string got;
  // The hang-up is handled asynchronously, so ReadDN is sent again and again until one answer
  // comes back as "(ERROR)".
  ASSERT_TRUE(WaitFor([&] {
    if (::write(fd, "(ReadDN)", 8) != 8) return false;
    got = ReadUntil(fd, ")");
    return got == "(ERROR)";
  })) << got;
  ::close(fd);

  ::kill(pid, SIGTERM);
  // After SIGTERM, cvsim must exit normally with status 0.
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ::close(out[0]);
  std::remove(faults.c_str());
}
#endif

}  // namespace
}  // namespace cv
