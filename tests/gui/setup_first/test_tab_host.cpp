// The settings tab host: the tab set by model, the numbers the engine is told when a tab is
// chosen, building the set without a report, the one display area the pages share and keep their
// state in, and the tabs leaving the message loop when the wizard ends.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTabBar>

#include "SetupRun.h"
#include "support/Recorders.h"
#include "ui/setup/SetupRS232.h"
#include "ui/setup/SetupTcpIp.h"

namespace cv::test {
namespace {

// Stand-ins registered for all seven tabs once the set is built, so the engine's "this tab is
// shown" messages can be seen whatever the real tabs register.
struct TabRecorders {
  static constexpr unsigned kRegistration[7] = {UM_REG_TCPIP_TAB,   UM_REG_RS232_TAB,  UM_REG_IR_TAB,
                                                UM_REG_RSTX_TAB,    UM_REG_TRIGGER_TAB, UM_REG_SENSOR_TAB,
                                                UM_REG_STATUS_TAB};
  static constexpr unsigned kSelected[7] = {UM_TCPIP_TAB_SELECTED,   UM_RS232_TAB_SELECTED, UM_IR_TAB_SELECTED,
                                            UM_RSTX_TAB_SELECTED,    UM_TRIGGER_TAB_SELECTED,
                                            UM_SENSOR_TAB_SELECTED,  UM_STATUS_TAB_SELECTED};

  // Adds one recording window per tab under the engine's window and posts each one its
  // registration message with its own id, so later selection messages for any of the seven tabs
  // land on a recorder.
  TabRecorders(IMessageLoop& loop, WindowId engine) : m_loop(loop) {
    for (int i = 0; i < 7; ++i) {
      ids[i] = loop.AddWindow(windows[i], engine);
      loop.Post(ids[i], kRegistration[i], ids[i]);
    }
  }
  ~TabRecorders() {
    for (WindowId id : ids) m_loop.RemoveWindow(id);
  }
  std::size_t Told(int number) const { return windows[number].Of(kSelected[number]).size(); }
  std::size_t Total() const {
    std::size_t n = 0;
    for (int i = 0; i < 7; ++i) n += windows[i].Of(kSelected[i]).size();
    return n;
  }

  IMessageLoop& m_loop;
  CRecordingWindow windows[7];
  WindowId ids[7] = {};
};

// One model's tab set: the labels in on-screen order and, for each label, the tab number that
// choosing it sends to the engine.
struct SetCase {
  const char* name;
  SimModel model;
  const char* deviceName;
  std::vector<const char*> labels;
  // With the CV3100 set {"TCP/IP", "ZigBee RS232", "Status"}, clicking position 2 ("Status") must
  // be reported as tab 6, not 2.
  std::vector<int> numbers;  // what choosing each tab tells the engine
};

// gtest prints the parameter as its device name, which is what tells the sets apart in failure
// output.
void PrintTo(const SetCase& c, std::ostream* out) { *out << c.deviceName; }

class TabSets : public ::testing::TestWithParam<SetCase> {};

TEST_P(TabSets, FollowTheModelAndReportInTheSevenTabNumbering) {
  const SetCase& c = GetParam();
  CGuiHarness h;
  CUnitTrace trace;
  CSimUnit unit = MakeUnit(c.model, trace);
  unit.SetDeviceName(c.deviceName);
  CSetupRun run(h, Transport::kPty, std::move(unit));
  ASSERT_TRUE(run.WaitConnected());
  gui::CMainTabCtrl* tabs = run.ToTabs();
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->count(), static_cast<int>(c.labels.size()));
  for (int i = 0; i < tabs->count(); ++i) {
    EXPECT_EQ(tabs->tabText(i).toStdString(), c.labels[static_cast<std::size_t>(i)]);
  }
  EXPECT_EQ(tabs->currentIndex(), 0);
  // The first tab's values are read after the connection; the stand-ins come after that.
  ASSERT_TRUE(run.WaitFirstTabRead());

  // Registered only now, so the selection message sent with the first tab's read is not counted.
  TabRecorders recorders(h.Loop(), run.Frame().Engine().Window());
  // Last to first, so that every click is a change of tab; each tells the engine one number.
  for (int i = tabs->count() - 1; i >= 0; --i) {
    const int number = c.numbers[static_cast<std::size_t>(i)];
    // The count before the click; the wait below succeeds on any increase, then the next check
    // requires an increase of exactly one.
    const std::size_t before = recorders.Total();
    run.ClickTab(i);
    ASSERT_TRUE(WaitFor([&] { return recorders.Total() > before; })) << c.labels[static_cast<std::size_t>(i)];
    EXPECT_EQ(recorders.Total(), before + 1);
    // The single message must be the one for this label's number; for example, the CV3100's
    // "Status" at position 2 must increase Told(6).
    EXPECT_EQ(recorders.Told(number), 1u) << c.labels[static_cast<std::size_t>(i)] << " is tab " << number;
    EXPECT_EQ(tabs->currentIndex(), i);
  }
}

// The third case has a CV3100 model but the device name "CV3100-LAB", and it expects the full
// seven-tab set; the short set appears here only with the name "ZN-CV3100".
INSTANTIATE_TEST_SUITE_P(
    Models, TabSets,
    ::testing::Values(SetCase{"CV3100",
                              SimModel::kCV3100,
                              "ZN-CV3100",
                              {"TCP/IP", "ZigBee RS232", "Status"},
                              {0, 1, 6}},
                      SetCase{"CV3200",
                              SimModel::kCV3200,
                              "ZN-CV3200",
                              {"TCP/IP", "RS232/IR", "I/O IR", "I/O RS232", "I/O Trigger", "I/O Port/Sensor", "Status"},
                              {0, 1, 2, 3, 4, 5, 6}},
                      SetCase{"NameStartingWithCV3100",
                              SimModel::kCV3100,
                              "CV3100-LAB",
                              {"TCP/IP", "RS232/IR", "I/O IR", "I/O RS232", "I/O Trigger", "I/O Port/Sensor", "Status"},
                              {0, 1, 2, 3, 4, 5, 6}}),
    [](const auto& p) { return std::string(p.param.name); });

// Building the set must not read a tab; the only read of the first tab is the one requested once
// the connection is made.
TEST(TabHost, ReadsTheFirstTabOnceAfterTheConnectionNotWhenBuilding) {
  CGuiHarness h;
  CUnitTrace trace;
  CSetupRun run(h, Transport::kPty, MakeUnit(SimModel::kCV3200, trace));
  ASSERT_TRUE(run.WaitConnected());
  gui::CMainTabCtrl* tabs = run.ToTabs();
  ASSERT_NE(tabs, nullptr);
  auto* network = run.Tab<gui::CSetupTcpIp>();
  ASSERT_NE(network, nullptr);
  auto* apply = network->Controls().Bind<QPushButton>(gui::CSetupTcpIp::kApplyId);
  // Waits both for Apply to be enabled and for the engine to be idle, so no read is still in
  // flight when the trace is counted.
  ASSERT_TRUE(WaitFor([&] { return apply->isEnabled() && run.Frame().Engine().State() == CSetupEngine::kStateIdle; }));
  // Exactly one "(ReadMC)" and no "(ReadRC)" in the unit's trace; a second "(ReadMC)" would mean
  // the set was also read while being built.
  EXPECT_EQ(trace.Count("(ReadMC)"), 1u) << "one read: the engine's report request after the connection";
  EXPECT_EQ(trace.Count("(ReadRC)"), 0u);
}

TEST(TabHost, PagesShareTheDisplayAreaAndKeepTheirStateWhileHidden) {
  CGuiHarness h;
  CUnitTrace trace;
  CSetupRun run(h, Transport::kPty, MakeUnit(SimModel::kCV3200, trace));
  ASSERT_TRUE(run.WaitConnected());
  gui::CMainTabCtrl* tabs = run.ToTabs();
  ASSERT_NE(tabs, nullptr);
  auto* network = run.Tab<gui::CSetupTcpIp>();
  auto* apply = network->Controls().Bind<QPushButton>(gui::CSetupTcpIp::kApplyId);
  ASSERT_TRUE(WaitFor([&] { return apply->isEnabled(); }));
  auto* port = network->Controls().Bind<QLineEdit>(gui::CSetupTcpIp::kPortId);
  // An edit that has not been applied; it must still be there after the page is hidden.
  TypeInto(port, "8081");

  run.ClickTab(1);
  auto* rs232 = run.Tab<gui::CSetupRS232>();
  ASSERT_NE(rs232, nullptr);
  EXPECT_TRUE(rs232->isVisible());
  EXPECT_FALSE(network->isVisible()) << "showing a tab hides the previous one";
  EXPECT_EQ(port->text(), "8081");
  const QRect area = tabs->currentWidget()->geometry();
  // Every page, shown or not, has the same top-left corner and the same parent as the shown page,
  // so they stack in one display area.
  for (int i = 0; i < tabs->count(); ++i) {
    EXPECT_EQ(tabs->widget(i)->geometry().topLeft(), area.topLeft()) << i;
    EXPECT_EQ(tabs->widget(i)->parentWidget(), tabs->currentWidget()->parentWidget()) << i;
  }
  const QWidget* shown = tabs->currentWidget();
  // The shown page's rectangle in the tab control's own coordinates: its origin mapped through
  // mapTo, with its own size.
  const QRect inTabs(shown->mapTo(tabs, QPoint(0, 0)), shown->size());
  EXPECT_TRUE(tabs->rect().contains(inTabs)) << "the page lies inside the tab control";
  // QRect::bottom() is top + height - 1, so this accepts a page whose top is on or below the tab
  // bar's last pixel row; with a bar from y 0 to y 23 the page must start at y 23 or lower.
  EXPECT_GT(inTabs.top(), tabs->tabBar()->geometry().bottom() - 1) << "below the tab labels";
}

TEST(TabHost, TabsLeaveTheLoopWhenTheWizardEnds) {
  CGuiHarness h;
  CUnitTrace trace;
  CSetupRun run(h, Transport::kPty, MakeUnit(SimModel::kCV3100, trace));
  ASSERT_TRUE(run.WaitConnected());
  gui::CMainTabCtrl* tabs = run.ToTabs();
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->Count(), 3);
  // While the wizard runs, each of the three CV3100 pages has a window id in the loop.
  for (int i = 0; i < 3; ++i) EXPECT_NE(tabs->Page(i)->Window(), 0u) << i;
  Click(run.Frame().Button(gui::CNewWizDialog::kCancelId));  // "Done"
  // After "Done" each page and the engine report id 0, meaning all of them left the loop.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(tabs->Page(i)->Window(), 0u) << i;
  EXPECT_EQ(run.Frame().Engine().Window(), 0u);
}

}  // namespace
}  // namespace cv::test
