#include "sim/SimServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <sys/prctl.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <optional>
#include <thread>
#include <utility>

namespace cv {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kTearGrace = std::chrono::milliseconds(100);
// Bounds of the early wake-up before a byte the tool waits on (see CWakeMargin).
constexpr long long kMinMarginNs = 10'000;
constexpr long long kMaxMarginNs = 1'000'000;

struct TimedByte {
  Clock::time_point due;
  char byte;
};

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

std::string Errno(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// How early to wake before a byte the tool is waiting on. A timed wait ends late by anything
// from microseconds on bare metal to hundreds of them in a virtual machine, more than a
// character time at 115200 baud; the stretch after the early wake-up is polled without
// sleeping, so that the byte goes out when it is due. The margin follows twice the recent mean
// lateness of timed waits; a stall counts as a millisecond at most.
class CWakeMargin {
 public:
  long long Ns() const { return std::clamp(2 * m_meanLateNs + kMinMarginNs, kMinMarginNs, kMaxMarginNs); }
  void Observe(long long lateNs) { m_meanLateNs += (std::clamp<long long>(lateNs, 0, kMaxMarginNs) - m_meanLateNs) / 8; }

 private:
  long long m_meanLateNs = 100'000;
};

}  // namespace

struct CSimServer::Impl {
  explicit Impl(SimServerOptions o) : opt(std::move(o)) {}

  SimServerOptions opt;
  std::function<void()> changeHandler;
  std::thread thread;
  int wakeFd = -1;
  std::atomic<bool> stopRequested{false};
  bool running = false;  // touched only by the thread calling Start and Stop

  mutable std::mutex infoMutex;  // guards slavePath and exchanges
  std::string slavePath;
  std::vector<SimExchange> exchanges;
  std::atomic<std::uint16_t> port{0};
  std::atomic<bool> restarting{false};
  std::atomic<int> restarts{0};
  std::atomic<int> connections{0};
  std::atomic<int> tears{0};

  // Owned by the server thread while it runs.
  int masterFd = -1;
  int slaveFd = -1;  // held open so the master never sees a hang-up between the tool's opens
  int listenFd = -1;
  int connFd = -1;

  bool IsTcp() const { return opt.transport == SimServerOptions::Transport::kTcp; }
  int DataFd() const { return IsTcp() ? connFd : masterFd; }

  bool OpenPty(std::string* error);
  bool OpenListener(std::string* error);
  void CloseConnection();
  // A tear fault: the TCP connection is reset (no orderly end), the pseudo-terminal closed.
  void TearLink();
  void Run(std::mutex& unitMutex, CSimUnit& unit);
};

bool CSimServer::Impl::OpenPty(std::string* error) {
  if (::openpty(&masterFd, &slaveFd, nullptr, nullptr, nullptr) != 0) {
    if (error) *error = Errno("openpty");
    return false;
  }
  termios tio{};
  if (::tcgetattr(slaveFd, &tio) == 0) {
    ::cfmakeraw(&tio);
    ::tcsetattr(slaveFd, TCSANOW, &tio);
  }
  ::fcntl(masterFd, F_SETFL, ::fcntl(masterFd, F_GETFL) | O_NONBLOCK);
  ::fcntl(masterFd, F_SETFD, FD_CLOEXEC);
  ::fcntl(slaveFd, F_SETFD, FD_CLOEXEC);
  char name[256] = {};
  if (::ptsname_r(masterFd, name, sizeof name) != 0) {
    if (error) *error = Errno("ptsname");
    CloseFd(masterFd);
    CloseFd(slaveFd);
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(infoMutex);
    slavePath = name;
  }
  if (opt.linkPath.empty()) return true;

  // Only a symbolic link is ever replaced, and atomically, so a tool polling the path sees
  // either the old slave or the new one.
  struct stat st{};
  if (::lstat(opt.linkPath.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
    if (error) *error = opt.linkPath + " exists and is not a symbolic link";
    CloseFd(masterFd);
    CloseFd(slaveFd);
    return false;
  }
  const std::string temp = opt.linkPath + ".new";
  ::unlink(temp.c_str());
  if (::symlink(name, temp.c_str()) != 0 || ::rename(temp.c_str(), opt.linkPath.c_str()) != 0) {
    if (error) *error = Errno(("link " + opt.linkPath).c_str());
    ::unlink(temp.c_str());
    CloseFd(masterFd);
    CloseFd(slaveFd);
    return false;
  }
  return true;
}

bool CSimServer::Impl::OpenListener(std::string* error) {
  listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listenFd < 0) {
    if (error) *error = Errno("socket");
    return false;
  }
  int one = 1;
  ::setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port.load());
  // A slow first accept needs a queue of one, so that later attempts are left unanswered.
  const int backlog = opt.slowFirstAcceptMs > 0 ? 0 : 8;
  if (::bind(listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listenFd, backlog) != 0) {
    if (error) *error = Errno("bind/listen");
    CloseFd(listenFd);
    return false;
  }
  socklen_t len = sizeof addr;
  ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return true;
}

void CSimServer::Impl::CloseConnection() {
  if (connFd < 0) return;
  // Read what the tool still sent, so that closing sends an orderly end after the last reply
  // rather than a reset that could destroy it.
  char sink[512];
  while (::recv(connFd, sink, sizeof sink, MSG_DONTWAIT) > 0) {
  }
  ::shutdown(connFd, SHUT_WR);
  CloseFd(connFd);
}

void CSimServer::Impl::TearLink() {
  ++tears;
  if (IsTcp()) {
    if (connFd < 0) return;
    linger abort{1, 0};
    ::setsockopt(connFd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    CloseFd(connFd);
    return;
  }
  // Unplugged: the tool's end of the pseudo-terminal hangs up, and the link goes with it, as a
  // device's by-id link does. Left in place it would name a terminal number that the next
  // pseudo-terminal of any program may get.
  if (!opt.linkPath.empty()) {
    struct stat st{};
    if (::lstat(opt.linkPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(opt.linkPath.c_str());
  }
  CloseFd(masterFd);
  CloseFd(slaveFd);
}

void CSimServer::Impl::Run(std::mutex& unitMutex, CSimUnit& unit) {
  // The default timer slack (50 us) is more than half a character time at 115200 baud; the
  // unit's pace must not depend on how the kernel groups wake-ups.
  ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  enum class Phase { kServing, kDraining, kAway, kTearing, kUnplugged };
  Phase phase = Phase::kServing;
  Clock::time_point backAt{};
  // slowFirstAcceptMs: the next connection is held from holdSince (set when it is first seen).
  Clock::time_point tearAt{};
  bool holdNextAccept = false;
  bool holding = false;
  Clock::time_point holdSince{};
  const auto slowAccept = std::chrono::milliseconds(std::max(0, opt.slowFirstAcceptMs));
  std::deque<TimedByte> in;
  std::deque<TimedByte> out;
  Clock::time_point lastIn{};
  Clock::time_point lastOut{};
  bool writeBlocked = false;
  // The last answer's end, while the tool has not sent anything since (recordExchanges).
  bool answered = false;
  Clock::time_point answerEnd{};
  std::int64_t answerLateNs = 0;
  // In nanoseconds: whole microseconds would run 115200 baud about 1 % fast.
  const auto charTime = opt.baud > 0 ? std::chrono::nanoseconds(10'000'000'000LL / opt.baud)
                                     : std::chrono::nanoseconds(0);
  const auto replyDelay = std::chrono::milliseconds(std::max(0, opt.replyDelayMs));
  const auto turnaround = std::chrono::milliseconds(std::max(0, opt.turnaroundMs));
  const auto restartDelay = std::chrono::milliseconds(std::max(0, opt.restartDelayMs));
  std::uint64_t revision;
  {
    std::lock_guard<std::mutex> lock(unitMutex);
    revision = unit.Revision();
  }

  auto dropLink = [&] {
    CloseConnection();
    in.clear();
    out.clear();
    writeBlocked = false;
    answered = false;
    std::lock_guard<std::mutex> lock(unitMutex);
    unit.ResetLink();
  };
  auto notifyIfChanged = [&](std::uint64_t now) {
    if (now != revision) {
      revision = now;
      if (changeHandler) changeHandler();
    }
  };

  CWakeMargin margin;
  while (!stopRequested.load()) {
    Clock::time_point now = Clock::now();
    std::optional<Clock::time_point> deadline;
    // The last byte of an answer is what the tool waits on: its time is kept exactly.
    bool exact = false;
    auto consider = [&deadline, &exact](Clock::time_point t, bool last) {
      if (!deadline || t < *deadline) {
        deadline = t;
        exact = last;
      }
    };
    // So is the last byte in, where the answer to it (computed when it is taken) would be due
    // sooner than a late wake-up; a turnaround usually covers that.
    if (!in.empty() && phase == Phase::kServing)
      consider(in.front().due, in.size() == 1 && turnaround + charTime < std::chrono::nanoseconds(margin.Ns()));
    if (!out.empty() && !writeBlocked) {
      if (opt.wholeAnswers) consider(out.back().due, true);
      else consider(out.front().due, out.size() == 1);
    }
    if (phase == Phase::kAway || phase == Phase::kUnplugged) consider(backAt, false);
    if (holding) consider(holdSince + slowAccept, false);
    if (phase == Phase::kTearing) consider(tearAt, false);
    // The wait ends at the next byte's due time to the nanosecond the kernel allows: rounding
    // up to whole milliseconds would add up to one to every exchange, and the scheduler, not the
    // unit's line rate and turnaround, would set the pace.
    timespec timeout{};
    timespec* timeoutArg = nullptr;
    long long waitNs = -1;
    if (deadline) {
      long long untilNs = std::chrono::duration_cast<std::chrono::nanoseconds>(*deadline - now).count();
      if (exact && charTime.count() > 0) untilNs -= margin.Ns();
      waitNs = std::clamp<long long>(untilNs, 0, 1'000'000'000LL);
      timeout.tv_sec = static_cast<time_t>(waitNs / 1'000'000'000LL);
      timeout.tv_nsec = static_cast<long>(waitNs % 1'000'000'000LL);
      timeoutArg = &timeout;
    }

    pollfd fds[3];
    nfds_t count = 0;
    fds[count++] = {wakeFd, POLLIN, 0};
    const int dataFd = DataFd();
    int dataIndex = -1;
    int listenIndex = -1;
    if (dataFd >= 0) {
      dataIndex = static_cast<int>(count);
      fds[count++] = {dataFd, static_cast<short>(POLLIN | (writeBlocked ? POLLOUT : 0)), 0};
    }
    // A connection being held is left in the queue until its time has come.
    if (listenFd >= 0 && !holding) {
      listenIndex = static_cast<int>(count);
      fds[count++] = {listenFd, POLLIN, 0};
    }
    const int ready = ::ppoll(fds, count, timeoutArg, nullptr);
    if (ready < 0 && errno != EINTR) break;
    if (fds[0].revents & POLLIN) {
      std::uint64_t value;
      [[maybe_unused]] ssize_t n = ::read(wakeFd, &value, sizeof value);
    }
    if (stopRequested.load()) break;
    const Clock::time_point asked = now + std::chrono::nanoseconds(std::max(0LL, waitNs));
    now = Clock::now();
    if (ready == 0 && waitNs > 0) margin.Observe(std::chrono::duration_cast<std::chrono::nanoseconds>(now - asked).count());

    if (listenIndex >= 0 && (fds[listenIndex].revents & POLLIN) && holdNextAccept && !holding) {
      holding = true;
      holdSince = now;
    }
    const bool held = holding && now < holdSince + slowAccept;
    const bool acceptNow =
        listenFd >= 0 && !held && (holding || (listenIndex >= 0 && (fds[listenIndex].revents & POLLIN)));
    if (acceptNow) {
      holding = false;
      holdNextAccept = false;
      int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd >= 0) {
        // One connection at a time: the newest one is the tool that is talking now.
        dropLink();
        connFd = fd;
        int one = 1;
        ::setsockopt(connFd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ++connections;
        continue;  // the new connection is polled from the next round
      }
    }

    if (dataIndex >= 0 && (fds[dataIndex].revents & (POLLOUT | POLLERR | POLLHUP)))
      writeBlocked = false;
    if (dataIndex >= 0 && (fds[dataIndex].revents & (POLLIN | POLLHUP | POLLERR))) {
      char buf[4096];
      ssize_t n = IsTcp() ? ::recv(dataFd, buf, sizeof buf, 0) : ::read(dataFd, buf, sizeof buf);
      if (n > 0 && phase == Phase::kServing) {
        if (answered) {
          std::lock_guard<std::mutex> lock(infoMutex);
          exchanges.push_back({answerLateNs, std::chrono::duration_cast<std::chrono::nanoseconds>(now - answerEnd).count()});
          answered = false;
        }
        for (ssize_t i = 0; i < n; ++i) {
          lastIn = std::max(now, lastIn) + charTime;
          in.push_back({lastIn, buf[i]});
        }
      } else if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        if (IsTcp()) dropLink();
      }
      // While the unit is away what arrives is lost, as on the real line.
    }

    if (phase == Phase::kServing && !in.empty() && in.front().due <= now) {
      std::uint64_t after;
      bool tear = false;
      {
        std::lock_guard<std::mutex> lock(unitMutex);
        while (!in.empty() && in.front().due <= now) {
          const TimedByte b = in.front();
          in.pop_front();
          const bool echo = unit.TransferActive();
          std::string reply = unit.Feed(std::string_view(&b.byte, 1));
          if (!reply.empty()) {
            Clock::time_point at = std::max(b.due + turnaround + (echo ? Clock::duration(0) : replyDelay),
                                            lastOut);
            for (char c : reply) {
              at += charTime;
              out.push_back({at, c});
            }
            lastOut = at;
          }
          if (unit.PendingRestart() != SimRestart::kNone) {
            phase = Phase::kDraining;
            restarting = true;
            in.clear();
          }
          if (unit.TearRequested()) {
            tear = true;
            unit.ResetLink();
            break;
          }
        }
        after = unit.Revision();
      }
      notifyIfChanged(after);
      if (tear) {
        // What the unit answered before the fault still goes out; then the link goes.
        phase = Phase::kTearing;
        tearAt = now + kTearGrace;
        in.clear();
      }
    }
    if (phase == Phase::kUnplugged && now >= backAt) {
      if (!OpenPty(nullptr)) {
        backAt = now + std::chrono::milliseconds(100);
        continue;
      }
      {
        std::lock_guard<std::mutex> lock(unitMutex);
        unit.ResetLink();
      }
      lastIn = lastOut = Clock::time_point{};
      phase = Phase::kServing;
    }

    if (DataFd() < 0) {
      out.clear();
    } else if (!writeBlocked && !out.empty() && (opt.wholeAnswers ? out.back() : out.front()).due <= now) {
      std::string chunk;
      for (const TimedByte& b : out) {
        if (b.due > now) break;
        chunk += b.byte;
      }
      ssize_t n = IsTcp() ? ::send(connFd, chunk.data(), chunk.size(), MSG_NOSIGNAL)
                          : ::write(masterFd, chunk.data(), chunk.size());
      if (n > 0) {
        if (opt.recordExchanges && static_cast<std::size_t>(n) == out.size() && in.empty()) {
          answered = true;
          answerEnd = Clock::now();
          answerLateNs = std::chrono::duration_cast<std::chrono::nanoseconds>(now - out.back().due).count();
        }
        out.erase(out.begin(), out.begin() + n);
        if (static_cast<std::size_t>(n) < chunk.size()) writeBlocked = true;
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        writeBlocked = true;
      } else if (n < 0 && errno != EINTR) {
        if (IsTcp()) dropLink();
        else out.clear();
      }
    }

    // The answers before the fault are given a moment to be read: a pseudo-terminal's hang-up
    // (and a reset) would otherwise discard what the tool has not read yet.
    if (phase == Phase::kTearing && !out.empty() && DataFd() >= 0) tearAt = now + kTearGrace;
    if (phase == Phase::kTearing && now >= tearAt) {
      TearLink();
      out.clear();
      writeBlocked = false;
      if (IsTcp()) {
        phase = Phase::kServing;
      } else {
        phase = Phase::kUnplugged;
        backAt = now + std::chrono::milliseconds(std::max(0, opt.unplugMs));
      }
    }
    if (phase == Phase::kDraining && out.empty()) {
      // The acknowledgement is out: the unit goes away.
      // The listener goes first: once the tool sees the connection end, new ones are refused.
      if (IsTcp()) {
        CloseFd(listenFd);
        dropLink();
      }
      phase = Phase::kAway;
      backAt = now + restartDelay;
    }
    if (phase == Phase::kAway && now >= backAt) {
      if (IsTcp() && listenFd < 0) {
        if (!OpenListener(nullptr)) {
          backAt = now + std::chrono::milliseconds(100);  // the port is busy for a moment
          continue;
        }
        holdNextAccept = opt.slowFirstAcceptMs > 0;
      }
      std::uint64_t after;
      {
        std::lock_guard<std::mutex> lock(unitMutex);
        unit.CompleteRestart();
        after = unit.Revision();
      }
      in.clear();
      lastIn = lastOut = Clock::time_point{};
      phase = Phase::kServing;
      restarting = false;
      ++restarts;
      notifyIfChanged(after);
    }
  }
}

CSimServer::CSimServer(SimServerOptions options, CSimUnit unit)
    : m_unit(std::move(unit)), m_impl(std::make_unique<Impl>(std::move(options))) {
  m_impl->port = m_impl->opt.tcpPort;
}

CSimServer::~CSimServer() { Stop(); }

bool CSimServer::Start(std::string* error) {
  Impl& s = *m_impl;
  if (s.running) return true;
  s.wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (s.wakeFd < 0) {
    if (error) *error = Errno("eventfd");
    return false;
  }
  bool opened = s.IsTcp() ? s.OpenListener(error) : s.OpenPty(error);
  if (!opened) {
    CloseFd(s.wakeFd);
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(m_unitMutex);
    m_unit.PowerCycle();
  }
  s.stopRequested = false;
  s.restarting = false;
  s.running = true;
  s.thread = std::thread([this] { m_impl->Run(m_unitMutex, m_unit); });
  return true;
}

void CSimServer::Stop() {
  Impl& s = *m_impl;
  if (!s.running) return;
  s.stopRequested = true;
  std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(s.wakeFd, &one, sizeof one);
  s.thread.join();
  s.CloseConnection();
  CloseFd(s.listenFd);
  CloseFd(s.masterFd);
  CloseFd(s.slaveFd);
  CloseFd(s.wakeFd);
  if (!s.IsTcp() && !s.opt.linkPath.empty()) {
    struct stat st{};
    if (::lstat(s.opt.linkPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
      ::unlink(s.opt.linkPath.c_str());
  }
  s.restarting = false;
  s.running = false;
}

bool CSimServer::Running() const { return m_impl->running; }

std::string CSimServer::Path() const {
  if (!m_impl->opt.linkPath.empty()) return m_impl->opt.linkPath;
  return SlavePath();
}

std::string CSimServer::SlavePath() const {
  std::lock_guard<std::mutex> lock(m_impl->infoMutex);
  return m_impl->slavePath;
}

std::uint16_t CSimServer::Port() const { return m_impl->port.load(); }
bool CSimServer::Restarting() const { return m_impl->restarting.load(); }
int CSimServer::RestartCount() const { return m_impl->restarts.load(); }
int CSimServer::ConnectionCount() const { return m_impl->connections.load(); }
int CSimServer::TearCount() const { return m_impl->tears.load(); }

std::vector<SimExchange> CSimServer::TakeExchanges() {
  std::lock_guard<std::mutex> lock(m_impl->infoMutex);
  return std::exchange(m_impl->exchanges, {});
}

void CSimServer::SetChangeHandler(std::function<void()> handler) {
  m_impl->changeHandler = std::move(handler);
}

}  // namespace cv
