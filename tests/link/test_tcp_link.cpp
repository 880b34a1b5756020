// CTcpLink against listening sockets on the loopback interface; the test plays the unit.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "LinkTestSupport.h"
#include "link/TcpLink.h"
#include "msg/Messages.h"

namespace cv {
namespace {

using test::CMessageBoxCapture;
using test::kGenerousMs;
using test::RunUntil;
using test::WaitUntil;
using test::ThreadCount;

constexpr WParam kFailed = static_cast<WParam>(-1);

// A loopback socket on a port of the system's choosing; listening unless told otherwise.
class CLoopbackServer {
 public:
  explicit CLoopbackServer(int backlog = 4, bool listening = true) {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t length = sizeof addr;
    EXPECT_EQ(::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &length), 0);
    m_port = ntohs(addr.sin_port);
    if (listening) {
      EXPECT_EQ(::listen(m_fd, backlog), 0);
    }
  }
  ~CLoopbackServer() {
    for (int fd : m_peers) ::close(fd);
    ::close(m_fd);
  }
  CLoopbackServer(const CLoopbackServer&) = delete;
  CLoopbackServer& operator=(const CLoopbackServer&) = delete;

  int Port() const { return m_port; }

  int Accept() {
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, kGenerousMs) != 1) return -1;
    const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) m_peers.push_back(fd);
    return fd;
  }

  // A client connection of the test's own, straight to this server.
  int Dial() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(m_port));
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    m_peers.push_back(fd);
    return fd;
  }

 private:
  int m_fd = -1;
  int m_port = 0;
  std::vector<int> m_peers;
};

// The frame's side: takes each announced chunk at once, as the engines do.
class CTcpOwner final : public CWindow {
 public:
  explicit CTcpOwner(ITcpLink& link) : m_link(link) {}
  void OnMessage(const Message& msg) override {
    switch (msg.id) {
      case UM_TCP_CONNECT_RESULT:
        results.push_back(msg.wParam);
        break;
      case UM_TCP_RX: {
        announced.push_back(msg.wParam);
        if (deferTake) break;
        std::uint8_t buffer[CTcpLink::kReadSize];
        const std::size_t n = m_link.TakeChunk(buffer);
        EXPECT_EQ(n, msg.wParam);
        chunks.emplace_back(reinterpret_cast<const char*>(buffer), n);
        break;
      }
      case UM_TCP_CLOSED:
        ++closed;
        break;
      default:
        break;
    }
  }
  std::string Received() const {
    std::string all;
    for (const auto& c : chunks) all += c;
    return all;
  }

  bool deferTake = false;  // leave the chunks in the link, as a busy frame would
  std::vector<WParam> results;
  std::vector<WParam> announced;
  std::vector<std::string> chunks;
  int closed = 0;

 private:
  ITcpLink& m_link;
};

std::string Reply(std::size_t n) {
  std::string s = "(";
  while (s.size() < n - 1) s.push_back(static_cast<char>('0' + s.size() % 10));
  return s + ")";
}

class TcpLinkLoopback : public ::testing::Test {
 protected:
  TcpLinkLoopback() {
    m_ownerId = m_loop.AddWindow(m_owner);
    m_link->SetOwner(m_loop, m_ownerId);
  }

  // Connect, wait for the outcome and, when it is a success, start receiving as the frames do.
  WParam ConnectAndWait(const std::string& host, int port) {
    EXPECT_EQ(m_link->Connect(host, port), 1);
    EXPECT_TRUE(RunUntil(m_loop, [&] { return !m_owner.results.empty(); }));
    if (m_owner.results.empty()) return kFailed;
    if (m_owner.results.back() == 0) {
      m_link->SetOpen();
      m_link->StartReceiving();
    }
    return m_owner.results.back();
  }

  CVirtualLoop m_loop;
  std::unique_ptr<CTcpLink> m_link = std::make_unique<CTcpLink>();
  CTcpOwner m_owner{*m_link};
  WindowId m_ownerId = 0;
};

TEST_F(TcpLinkLoopback, ConnectedLinkCarriesBothWaysAndThePeerClosingGivesOneClosed) {
  CLoopbackServer server;
  ASSERT_EQ(ConnectAndWait("127.0.0.1", server.Port()), 0u);
  EXPECT_TRUE(m_link->IsOpen());
  EXPECT_TRUE(m_link->IsReceiving());
  const int peer = server.Accept();
  ASSERT_GE(peer, 0);

  const std::string command = "(GetDeviceName)";
  m_link->Send(reinterpret_cast<const std::uint8_t*>(command.data()), command.size());
  std::string got(command.size(), '\0');
  ASSERT_EQ(::recv(peer, got.data(), got.size(), MSG_WAITALL), static_cast<ssize_t>(got.size()));
  EXPECT_EQ(got, command);

  const std::string reply = Reply(300);
  ASSERT_EQ(::send(peer, reply.data(), reply.size(), 0), static_cast<ssize_t>(reply.size()));
  ASSERT_TRUE(RunUntil(m_loop, [&] { return m_owner.Received().size() >= reply.size(); }));
  EXPECT_EQ(m_owner.Received(), reply);
  EXPECT_GE(m_owner.chunks.size(), 2u);
  for (const auto& c : m_owner.chunks) EXPECT_LE(c.size(), CTcpLink::kReadSize);

  ::shutdown(peer, SHUT_RDWR);
  ASSERT_TRUE(RunUntil(m_loop, [&] { return m_owner.closed > 0; }));
  EXPECT_TRUE(m_link->IsReceiving());  // the flags stay until the frame closes the link
  EXPECT_EQ(m_link->Close(), 0);
  m_loop.RunPending();
  EXPECT_EQ(m_owner.closed, 1);
  EXPECT_FALSE(m_link->IsOpen());
  EXPECT_FALSE(m_link->IsReceiving());
}

TEST_F(TcpLinkLoopback, HostNamesAreLookedUp) {
  CLoopbackServer server;
  EXPECT_EQ(ConnectAndWait("localhost", server.Port()), 0u);
  EXPECT_EQ(m_link->Address().sin_addr.s_addr, htonl(INADDR_LOOPBACK));
  EXPECT_EQ(m_link->Port(), server.Port());
}

TEST_F(TcpLinkLoopback, ARefusedConnectionReportsFailureAndLeavesTheSocketForClose) {
  CLoopbackServer notListening(0, false);
  EXPECT_EQ(ConnectAndWait("127.0.0.1", notListening.Port()), kFailed);
  EXPECT_TRUE(m_link->IsOpen());
  EXPECT_FALSE(m_link->IsReceiving());
  EXPECT_EQ(m_link->Close(), 0);
  EXPECT_EQ(m_link->Close(), -1);
}

TEST_F(TcpLinkLoopback, AHostTextThatIsNoAddressIsReportedAndTheAttemptFails) {
  for (const char* host : {"255.255.255.255", "1.2.3", "300.1.2.3", "10.0.0.1x"}) {
    SCOPED_TRACE(host);
    CMessageBoxCapture boxes;
    m_owner.results.clear();
    EXPECT_EQ(ConnectAndWait(host, 23), kFailed);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Error: Invalid Host IP"});
    EXPECT_EQ(m_link->Address().sin_addr.s_addr, INADDR_NONE);
    EXPECT_EQ(m_link->Close(), 0);
  }
}

TEST_F(TcpLinkLoopback, AHostNameThatCannotBeFoundStartsNoAttempt) {
  CMessageBoxCapture boxes;
  EXPECT_EQ(m_link->Connect("no-such-host.invalid", 23), 0);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Error: Invalid Host Address"});
  EXPECT_FALSE(m_link->IsOpen());
  EXPECT_EQ(m_link->Close(), -1);
  EXPECT_EQ(m_loop.RunPending(), 0u);
}

TEST_F(TcpLinkLoopback, CloseOnAnIdleLinkReturnsMinusOneAndPostsNothing) {
  EXPECT_EQ(m_link->Close(), -1);
  EXPECT_EQ(m_link->Close(), -1);
  EXPECT_EQ(m_loop.RunPending(), 0u);
  std::uint8_t buffer[CTcpLink::kReadSize];
  EXPECT_EQ(m_link->TakeChunk(buffer), 0u);
}

TEST_F(TcpLinkLoopback, CloseDuringAPendingReadEndsTheReceiverWithOneFinalClosed) {
  CLoopbackServer server;
  const std::size_t baseline = ThreadCount();
  ASSERT_EQ(ConnectAndWait("127.0.0.1", server.Port()), 0u);
  ASSERT_GE(server.Accept(), 0);  // the unit stays silent: the read is pending

  EXPECT_EQ(m_link->Close(), 0);
  EXPECT_EQ(ThreadCount(), baseline);
  m_loop.RunPending();
  EXPECT_EQ(m_owner.closed, 1);
  EXPECT_TRUE(m_owner.chunks.empty());
}

TEST_F(TcpLinkLoopback, CloseAbortsAnAttemptThatWouldHang) {
  // With a backlog of 0 and one connection already queued, the server drops every further
  // handshake, so the link's attempt stays pending until it is aborted.
  CLoopbackServer server(0);
  server.Dial();
  const std::size_t baseline = ThreadCount();
  ASSERT_EQ(m_link->Connect("127.0.0.1", server.Port()), 1);

  EXPECT_EQ(m_link->Close(), 0);
  EXPECT_EQ(ThreadCount(), baseline);
  m_loop.RunPending();
  EXPECT_EQ(m_owner.results, std::vector<WParam>{kFailed});
}

TEST_F(TcpLinkLoopback, DestroyingAnActiveLinkLeavesNoThread) {
  CLoopbackServer server;
  const std::size_t baseline = ThreadCount();
  ASSERT_EQ(ConnectAndWait("127.0.0.1", server.Port()), 0u);
  ASSERT_GE(server.Accept(), 0);
  EXPECT_GT(ThreadCount(), baseline);

  m_link.reset();
  EXPECT_EQ(ThreadCount(), baseline);
}

TEST_F(TcpLinkLoopback, ChunksNotYetTakenAreKeptInOrderWhileMoreArrive) {
  CLoopbackServer server;
  ASSERT_EQ(ConnectAndWait("127.0.0.1", server.Port()), 0u);
  const int peer = server.Accept();
  ASSERT_GE(peer, 0);

  // The frame is slow: every read of the whole reply is announced before it takes any chunk.
  m_owner.deferTake = true;
  const std::string reply = Reply(700);
  ASSERT_EQ(::send(peer, reply.data(), reply.size(), 0), static_cast<ssize_t>(reply.size()));
  ::shutdown(peer, SHUT_RDWR);
  ASSERT_TRUE(RunUntil(m_loop, [&] { return m_owner.closed > 0; }));
  ASSERT_GE(m_owner.announced.size(), 3u);

  std::string taken;
  for (WParam count : m_owner.announced) {
    std::uint8_t buffer[CTcpLink::kReadSize];
    const std::size_t n = m_link->TakeChunk(buffer);
    EXPECT_EQ(n, count);
    taken.append(reinterpret_cast<const char*>(buffer), n);
  }
  EXPECT_EQ(taken, reply);
  std::uint8_t rest[CTcpLink::kReadSize];
  EXPECT_EQ(m_link->TakeChunk(rest), 0u);
}

// A unit that streams without end while the frame is busy: the link keeps at most its bound of
// bytes (the peer is then held by TCP's flow control), and once the frame takes the chunks the
// stream goes on where it stopped, not a byte lost.
TEST_F(TcpLinkLoopback, AStreamingPeerIsHeldAtTheBoundAndNothingIsLost) {
  CLoopbackServer server;
  ASSERT_EQ(ConnectAndWait("127.0.0.1", server.Port()), 0u);
  const int peer = server.Accept();
  ASSERT_GE(peer, 0);
  ::fcntl(peer, F_SETFL, O_NONBLOCK);
  std::atomic<bool> stop{false};
  std::atomic<int> blockedPolls{0};  // consecutive waits in which the peer could send nothing
  std::thread writer([&] {
    std::uint64_t next = 0;
    std::vector<std::uint8_t> block(4096);
    while (!stop) {
      for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>((next + i) % 251);
      const ssize_t n = ::send(peer, block.data(), block.size(), MSG_NOSIGNAL);
      if (n > 0) {
        next += static_cast<std::uint64_t>(n);
        blockedPolls = 0;
        continue;
      }
      pollfd p{peer, POLLOUT, 0};
      if (::poll(&p, 1, 10) == 0) ++blockedPolls;
    }
  });

  m_owner.deferTake = true;
  // Held: the peer's writes have stopped going anywhere for half a second.
  ASSERT_TRUE(WaitUntil([&] { return blockedPolls.load() >= 50; }));
  m_loop.RunPending();
  EXPECT_LE(m_owner.announced.size(), CTcpLink::kMaxQueuedChunks);
  std::size_t queued = 0;
  for (WParam n : m_owner.announced) queued += n;
  EXPECT_LE(queued, CTcpLink::kMaxQueuedBytes);

  // The frame catches up: three times the bound arrives in order, continuing the count.
  std::uint64_t at = 0;
  bool inOrder = true;
  while (at < 3 * CTcpLink::kMaxQueuedBytes && inOrder) {
    std::uint8_t buffer[CTcpLink::kReadSize];
    const std::size_t n = m_link->TakeChunk(buffer);
    if (n == 0) {
      ASSERT_TRUE(RunUntil(m_loop, [&] { return m_owner.announced.size() > 0; }));
      m_owner.announced.clear();
      continue;
    }
    for (std::size_t i = 0; i < n && inOrder; ++i, ++at) inOrder = buffer[i] == at % 251;
  }
  EXPECT_TRUE(inOrder) << "byte " << at << " is out of order";
  stop = true;
  writer.join();
  m_link->Close();
}

}  // namespace
}  // namespace cv
