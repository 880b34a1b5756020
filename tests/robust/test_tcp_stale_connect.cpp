// The TCP/IP link when a connect result arrives after its attempt was given up: the download
// wizard's reconnection tick posts a retry just before an attempt succeeds, the retry closes that
// socket and starts a new attempt, and the old attempt's success is then handled as if it were
// the new one's. The link must still start a receive thread for the new attempt's own success.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LoopbackPeer.h"
#include "RobustWait.h"
#include "link/TcpLink.h"
#include "msg/Messages.h"
#include "msg/VirtualLoop.h"

namespace cv::robust {
namespace {

// The frame's side, reduced to recording: the test itself does what the frame does with each
// message, in the order the race gives.
class CRecordingOwner final : public CWindow {
 public:
  explicit CRecordingOwner(ITcpLink& link) : m_link(link) {}
  void OnMessage(const Message& msg) override {
    switch (msg.id) {
      case UM_TCP_CONNECT_RESULT: results.push_back(msg.wParam); break;
      case UM_TCP_CLOSED: ++closed; break;
      case UM_TCP_RX: {
        std::uint8_t chunk[CTcpLink::kReadSize];
        const std::size_t n = m_link.TakeChunk(chunk);
        received.append(reinterpret_cast<const char*>(chunk), n);
        break;
      }
      default: break;
    }
  }
  std::vector<WParam> results;
  int closed = 0;
  std::string received;

 private:
  ITcpLink& m_link;
};

TEST(TcpLinkStaleConnectResult, TheNewAttemptsOwnSuccessStillStartsReceiving) {
  CVirtualLoop loop;
  const int threadsBefore = LinkThreadCount();
  {
    CTcpLink link;
    CRecordingOwner owner(link);
    link.SetOwner(loop, loop.AddWindow(owner));

    // Attempt A connects; its success waits in the queue behind the retry.
    CLoopbackListener first;
    ASSERT_TRUE(first.Ok());
    ASSERT_EQ(link.Connect("127.0.0.1", first.Port()), 1);
    ASSERT_TRUE(PumpUntil(loop, [&] { return owner.results.size() == 1; }));
    ASSERT_EQ(owner.results[0], 0u);

    // The retry: A is closed and attempt B starts on a unit whose listen queue is full, so B
    // stays connecting.
    CLoopbackListener second(0);
    ASSERT_TRUE(second.Ok());
    ASSERT_GE(second.Dial(), 0);
    link.Close();
    ASSERT_EQ(link.Connect("127.0.0.1", second.Port()), 1);

    // A's stale success is handled now, as a success of B: its receive thread fails its first
    // read on the socket that is still connecting and ends.
    link.SetOpen();
    link.StartReceiving();
    ASSERT_TRUE(PumpUntil(loop, [&] { return owner.closed == 1; }));

    // Room in the queue: B's retried handshake gets through and B reports its own success.
    ASSERT_GE(second.Accept(kGuardMs), 0);
    ASSERT_TRUE(PumpUntil(loop, [&] { return owner.results.size() == 2; }));
    ASSERT_EQ(owner.results[1], 0u);
    link.SetOpen();
    link.StartReceiving();

    // The unit's answer on B is read and announced.
    const int unit = second.Accept(kGuardMs);
    ASSERT_GE(unit, 0);
    ASSERT_TRUE(SendText(unit, "(TOLBARUK)"));
    EXPECT_TRUE(PumpUntil(loop, [&] { return owner.received == "(TOLBARUK)"; }))
        << "received: " << owner.received;

    EXPECT_EQ(link.Close(), 0);
    loop.RunPending();
  }
  EXPECT_EQ(LinkThreadCount(), threadsBefore);
}

// A second StartReceiving while the receive thread runs changes nothing: still one thread, and
// every byte is announced once.
TEST(TcpLinkStaleConnectResult, ASecondStartWhileReceivingKeepsOneThread) {
  CVirtualLoop loop;
  const int threadsBefore = LinkThreadCount();
  {
    CTcpLink link;
    CRecordingOwner owner(link);
    link.SetOwner(loop, loop.AddWindow(owner));
    CLoopbackListener unitSide;
    ASSERT_EQ(link.Connect("127.0.0.1", unitSide.Port()), 1);
    ASSERT_TRUE(PumpUntil(loop, [&] { return owner.results.size() == 1; }));
    link.SetOpen();
    link.StartReceiving();
    link.StartReceiving();
    EXPECT_EQ(ThreadsNamed("cv-tcp-rx"), 1);
    const int unit = unitSide.Accept(kGuardMs);
    ASSERT_GE(unit, 0);
    ASSERT_TRUE(SendText(unit, "(MIRSADELF)"));
    ASSERT_TRUE(PumpUntil(loop, [&] { return owner.received.size() >= 11; }));
    EXPECT_EQ(owner.received, "(MIRSADELF)");
    EXPECT_EQ(link.Close(), 0);
    loop.RunPending();
    EXPECT_EQ(owner.closed, 1);
  }
  EXPECT_EQ(LinkThreadCount(), threadsBefore);
}

}  // namespace
}  // namespace cv::robust
