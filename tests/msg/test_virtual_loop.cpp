/*
 * Drives the virtual message loop by hand. Posts wait until RunPending or Advance dispatches them,
 * and Advance moves the clock that Now reads and that timers fire on. A message for an owned
 * window first passes through the owner's PreTranslateMessage, which may swallow it. The tests
 * check, in turn, timer order, posts made by a timer handler, window removal, posts from several
 * threads and the message-box hook.
 */
#include <gtest/gtest.h>

#include <thread>

#include "msg/MessageBox.h"
#include "msg/Messages.h"
#include "msg/VirtualLoop.h"
#include "support/Recorders.h"

namespace cv {
namespace {

using test::CRecordingWindow;

// Owner window whose PreTranslateMessage records the target and id of every message passing
// through it, and swallows (returns true for) those whose id equals swallow; OnMessage records
// only messages addressed to the frame itself.
class CSwallowingFrame final : public CWindow {
 public:
  bool PreTranslateMessage(const Message& msg) override {
    seen.push_back({msg.target, msg.id});
    return msg.id == swallow;
  }
  void OnMessage(const Message& msg) override { own.push_back(msg.id); }
  unsigned swallow = 0;
  std::vector<std::pair<WindowId, unsigned>> seen;
  std::vector<unsigned> own;
};

TEST(VirtualLoop, PostedMessagesDrainInOrderAndToUnknownWindowsAreDropped) {
  CVirtualLoop loop;
  CRecordingWindow page;
  const WindowId id = loop.AddWindow(page);
  loop.Post(id, UM_LINK_LOST, 1, 2);
  loop.Post(999, UM_LINK_LOST);
  loop.Post(id, UM_UNIT_ANSWERED, 3, 4);
  EXPECT_TRUE(page.messages.empty());
  // RunPending also counts the post to the unknown id 999, though no window receives it.
  EXPECT_EQ(loop.RunPending(), 3u);
  ASSERT_EQ(page.messages.size(), 2u);
  EXPECT_EQ(page.messages[0].id, UM_LINK_LOST);
  EXPECT_EQ(page.messages[0].lParam, 2);
  EXPECT_EQ(page.messages[1].id, UM_UNIT_ANSWERED);
}

TEST(VirtualLoop, OwnerPreTranslatesMessagesOfOwnedWindowsAndMaySwallowThem) {
  CVirtualLoop loop;
  CSwallowingFrame frame;
  CRecordingWindow page;
  const WindowId frameId = loop.AddWindow(frame);
  const WindowId pageId = loop.AddWindow(page, frameId);
  frame.swallow = UM_REG_UNIT_PAGE;
  loop.Post(pageId, UM_REG_UNIT_PAGE, pageId);
  loop.Post(pageId, UM_SAVE_IRO, 2);
  loop.RunPending();
  ASSERT_EQ(frame.seen.size(), 2u);
  EXPECT_EQ(frame.seen[0], std::make_pair(pageId, UM_REG_UNIT_PAGE));
  ASSERT_EQ(page.messages.size(), 1u);  // the registration was swallowed
  EXPECT_EQ(page.messages[0].id, UM_SAVE_IRO);
  // Pre-translation is not delivery: the frame's own OnMessage saw nothing.
  EXPECT_TRUE(frame.own.empty());
}

TEST(VirtualLoop, TimersFireAtTheirOwnInstantsInOrder) {
  CVirtualLoop loop;
  struct Ticks final : CWindow {
    CVirtualLoop* loop;
    std::vector<std::pair<std::uint64_t, WParam>> fired;
    void OnMessage(const Message& msg) override {
      if (msg.id == WM_TIMER) fired.emplace_back(loop->Now(), msg.wParam);
    }
  } w;
  w.loop = &loop;
  const WindowId id = loop.AddWindow(w);
  loop.SetTimer(id, 1, 20);
  loop.SetTimer(id, 2, 50);
  // Timer 1 is due at 20, 40, 60, 80 and 100, and timer 2 at 50 and 100: seven ticks in all, each
  // recorded with the virtual time it fired at.
  loop.Advance(100);
  const std::vector<std::pair<std::uint64_t, WParam>> expected = {
      {20, 1}, {40, 1}, {50, 2}, {60, 1}, {80, 1}, {100, 2}, {100, 1}};
  // At 100 both are due; timer 2 was re-armed at 50, timer 1 at 80: timer 2 goes first.
  EXPECT_EQ(w.fired, expected);
  EXPECT_EQ(loop.Now(), 100u);

  loop.SetTimer(id, 1, 2000);  // a restart with a new period counts from now
  loop.KillTimer(id, 2);
  w.fired.clear();
  // Restarted at 100 with period 2000, timer 1 is next due at 2100: at 2099 nothing has fired, and
  // one more unit fires it.
  loop.Advance(1999);
  EXPECT_TRUE(w.fired.empty());
  loop.Advance(1);
  EXPECT_EQ(w.fired, (std::vector<std::pair<std::uint64_t, WParam>>{{2100, 1}}));
  EXPECT_EQ(loop.TimerPeriod(id, 1), 2000u);
  EXPECT_FALSE(loop.TimerRunning(id, 2));
}

TEST(VirtualLoop, MessagesPostedByATimerHandlerArriveBeforeTheNextTick) {
  CVirtualLoop loop;
  CRecordingWindow page;
  const WindowId pageId = loop.AddWindow(page);
  struct Poster final : CWindow {
    IMessageLoop* loop;
    WindowId to;
    void OnMessage(const Message& msg) override {
      if (msg.id == WM_TIMER) loop->Post(to, UM_UNIT_ANSWERED, msg.wParam);
    }
  } poster;
  poster.loop = &loop;
  poster.to = pageId;
  const WindowId id = loop.AddWindow(poster);
  loop.SetTimer(id, 7, 10);
  std::vector<std::uint64_t> arrivals;
  // At 15, the tick at 10 and the message it posted have both been handled, so the page holds 1;
  // the tick at 20 adds the second message by 25.
  loop.CallAfter(15, [&] { arrivals.push_back(page.messages.size()); });
  loop.Advance(25);
  EXPECT_EQ(arrivals, (std::vector<std::uint64_t>{1}));
  EXPECT_EQ(page.messages.size(), 2u);
}

TEST(VirtualLoop, RemovedWindowLosesItsTimersAndQueuedMessages) {
  CVirtualLoop loop;
  CRecordingWindow page;
  const WindowId id = loop.AddWindow(page);
  loop.SetTimer(id, 1, 10);
  loop.Post(id, UM_LINK_LOST);
  loop.RemoveWindow(id);
  loop.Advance(100);
  EXPECT_TRUE(page.messages.empty());
  EXPECT_FALSE(loop.TimerRunning(id, 1));
}

TEST(VirtualLoop, PostFromOtherThreadsKeepsEachThreadsOrder) {
  CVirtualLoop loop;
  CRecordingWindow page;
  const WindowId id = loop.AddWindow(page);
  std::thread a([&] { for (WParam i = 0; i < 500; ++i) loop.Post(id, UM_TCP_RX, i); });
  std::thread b([&] { for (WParam i = 0; i < 500; ++i) loop.Post(id, UM_SERIAL_RX, i); });
  a.join();
  b.join();
  loop.RunPending();
  ASSERT_EQ(page.messages.size(), 1000u);
  WParam nextRx = 0, nextSerial = 0;
  for (const auto& m : page.messages) {
    // Each id has its own expected counter, so the check holds however the two threads
    // interleaved.
    WParam& next = m.id == UM_TCP_RX ? nextRx : nextSerial;
    EXPECT_EQ(m.wParam, next++);
  }
}

TEST(MessageBoxHook, FrontEndHookReceivesCoreTexts) {
  std::vector<std::string> shown;
  // The text shown on thread t has reached the hook by the time t is joined; the hook is cleared
  // afterwards so no later call writes into shown once it is gone.
  SetMessageBoxHook([&](const std::string& text) { shown.push_back(text); });
  std::thread t([] { ShowMessageBox("m_QueueRead FULL!"); });
  t.join();
  SetMessageBoxHook({});
  EXPECT_EQ(shown, (std::vector<std::string>{"m_QueueRead FULL!"}));
}

}  // namespace
}  // namespace cv
