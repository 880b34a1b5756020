// The download wizard over TCP/IP when the unit's restart races the reconnection tick: an
// attempt succeeds just as the next tick has posted its retry, the retry closes that socket and
// starts a new attempt, and the old attempt's success is handled as the new one's. The unit's
// network is slow after its restart (its first connection waits in a listen queue of one), so
// the new attempt is still connecting when the stale success comes, and gets through only later.
// The wizard must still find the unit in its boot loader and finish the update.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include "RobustWait.h"
#include "WizardRuns.h"
#include "msg/Messages.h"
#include "msg/qt/QtMessageLoop.h"
#include "support/QtApp.h"

namespace cv::robust {
namespace {

// The real link with its messages passing through a window of its own, which holds back the
// first successful reconnection's result until the engine has started its next attempt: the
// order the race gives.
class CRacingTcpLink final : public ITcpLink, public CWindow {
 public:
  // Leaves the loop; before the loop goes.
  void Detach() {
    if (m_loop && m_self) m_loop->RemoveWindow(m_self);
    m_self = 0;
  }

  void SetOwner(IMessageLoop& loop, WindowId owner) override {
    m_loop = &loop;
    m_owner = owner;
    if (m_self == 0) m_self = loop.AddWindow(*this);
    m_real.SetOwner(loop, m_self);
  }
  int Connect(const std::string& host, int port) override {
    ++m_connects;
    const int started = m_real.Connect(host, port);
    if (m_held) {
      // The stale success arrives after the retry has started the new attempt.
      m_held = false;
      staleDelivered = true;
      m_loop->Post(m_owner, UM_TCP_CONNECT_RESULT, 0);
    }
    return started;
  }
  void StartReceiving() override { m_real.StartReceiving(); }
  int Close() override { return m_real.Close(); }
  void Send(const std::uint8_t* data, std::size_t length) override { m_real.Send(data, length); }
  bool IsReceiving() const override { return m_real.IsReceiving(); }
  bool IsOpen() const override { return m_real.IsOpen(); }
  void SetOpen() override { m_real.SetOpen(); }
  std::size_t TakeChunk(std::uint8_t* dst) override { return m_real.TakeChunk(dst); }

  void OnMessage(const Message& msg) override {
    // Connect 1 is the dialog's; from 2 on the engine reconnects after the jump.
    if (msg.id == UM_TCP_CONNECT_RESULT && msg.wParam == 0 && m_connects >= 2 && !m_heldOnce) {
      m_held = true;
      m_heldOnce = true;
      return;
    }
    m_loop->Post(m_owner, msg.id, msg.wParam, msg.lParam);
  }

  bool staleDelivered = false;

 private:
  CTcpLink m_real;
  IMessageLoop* m_loop = nullptr;
  WindowId m_owner = 0;
  WindowId m_self = 0;
  int m_connects = 0;
  bool m_held = false;
  bool m_heldOnce = false;
};

TEST(ReconnectRace, TheUpdateCompletesWhenAStaleConnectResultComesFirst) {
  test::QtApp();
  SimServerOptions options;
  options.transport = SimServerOptions::Transport::kTcp;
  options.restartDelayMs = 200;
  // Longer than the reconnection tick, so the retry's attempt finds the queue full.
  options.slowFirstAcceptMs = 2500;
  CSimServer server(options, CSimUnit(SimModel::kCV3200, SimMode::kApplication));
  ASSERT_TRUE(server.Start());

  std::vector<std::uint8_t> image(300);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 31 + 7);
  CQtMessageLoop qt;
  const int threadsBefore = LinkThreadCount();
  {
    CRacingTcpLink link;
    CDownloadRun run(qt, server, Transport::kTcp, "", image, {}, &link);
    run.Start();
    // Only the engine reconnects here; a user connecting again would close the stuck socket and
    // hide the fault.
    run.StopReconnecting();

    QTimer step;
    QObject::connect(&step, &QTimer::timeout, [&] {
      run.Step();
      if (run.GoalReached() || run.LogHas(CFirmwareEngine::kWatchdogLine)) QCoreApplication::exit(0);
    });
    step.start(10);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(60000);
    EXPECT_EQ(QCoreApplication::exec(), 0) << "the wizard never finished; last status: " << run.Frame().Status();
    step.stop();
    run.Stop();
    link.Detach();

    EXPECT_TRUE(link.staleDelivered) << "the race did not happen";
    EXPECT_TRUE(run.GoalReached());
    EXPECT_TRUE(run.StatusStartingWithAfter("Rebooting", 0));
    server.WithUnit([&](CSimUnit& unit) {
      EXPECT_EQ(unit.StoredVersion(), "2.03");
      std::vector<std::uint8_t> padded = image;
      padded.resize(512, 0);
      EXPECT_EQ(unit.Image(), padded);
    });
  }
  EXPECT_TRUE(WaitUntilCount([] { return LinkThreadCount(); }, threadsBefore));
}

}  // namespace
}  // namespace cv::robust
