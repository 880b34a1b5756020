/*
 * Runs the Qt-backed message loop inside QCoreApplication::exec. First, 100 messages are posted to
 * a page from another thread. Then a timer of period 5 is set on the page's owner frame. All of
 * these are dispatched until the frame quits on its third tick. A 5 s single shot exits with code
 * 1, so a stalled loop fails instead of hanging. The second test removes a window before exec runs
 * and expects neither its queued post nor its timer to reach it.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <thread>

#include "msg/Messages.h"
#include "msg/qt/QtMessageLoop.h"
#include "support/QtApp.h"

namespace cv {
namespace {


class CQuitAfter final : public CWindow {
 public:
  // Returning false lets each message go on to its window; the owner frame uses this hook to count
  // the UM_LINK_LOST messages meant for its owned page.
  bool PreTranslateMessage(const Message& msg) override {
    if (msg.id == UM_LINK_LOST) preTranslated++;
    return false;
  }
  void OnMessage(const Message& msg) override {
    log.push_back(msg);
    if (msg.id == WM_TIMER && ++ticks == 3) QCoreApplication::quit();
  }
  std::vector<Message> log;
  int ticks = 0;
  int preTranslated = 0;
};

TEST(QtMessageLoop, DeliversThreadPostsInOrderThenTimerTicks) {
  test::QtApp();
  CQtMessageLoop loop;
  CQuitAfter frame;
  CQuitAfter page;
  const WindowId frameId = loop.AddWindow(frame);
  const WindowId pageId = loop.AddWindow(page, frameId);

  std::thread poster([&] {
    for (WParam i = 0; i < 100; ++i) loop.Post(pageId, UM_LINK_LOST, i);
  });
  poster.join();
  loop.SetTimer(frameId, 1, 5);
  QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });  // never hang the suite
  ASSERT_EQ(QCoreApplication::exec(), 0);

  ASSERT_EQ(page.log.size(), 100u);
  for (WParam i = 0; i < 100; ++i) EXPECT_EQ(page.log[i].wParam, i);
  EXPECT_EQ(frame.preTranslated, 100);
  EXPECT_EQ(frame.ticks, 3);
  EXPECT_EQ(frame.log.back().id, WM_TIMER);
  EXPECT_EQ(frame.log.back().wParam, 1u);
  loop.KillTimer(frameId, 1);
}

TEST(QtMessageLoop, RemovedWindowGetsNothingMore) {
  test::QtApp();
  CQtMessageLoop loop;
  CQuitAfter page;
  const WindowId id = loop.AddWindow(page);
  loop.SetTimer(id, 1, 1);
  loop.Post(id, UM_LINK_LOST);
  loop.RemoveWindow(id);
  QTimer::singleShot(30, [] { QCoreApplication::quit(); });
  QCoreApplication::exec();
  EXPECT_TRUE(page.log.empty());
}

}  // namespace
}  // namespace cv
