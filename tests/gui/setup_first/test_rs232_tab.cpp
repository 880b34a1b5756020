// The RS232/IR tab end to end for both models against the simulated unit: the read order, the
// lists by model and the CV3100's mode numbers, which line settings the control mode opens, the
// five writes and "(AppMRP)" with a check mark per acknowledgement, and lists without an entry
// selected declining to send.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QEvent>
#include <QPushButton>

#include "SetupRun.h"
#include "ui/setup/SetupRS232.h"

namespace cv::test {
namespace {

using R = gui::CSetupRS232;

QComboBox* List(const R& tab, int id) { return tab.Controls().Bind<QComboBox>(id); }
QPushButton* Button(const R& tab, int id) { return tab.Controls().Bind<QPushButton>(id); }
bool Visible(const R& tab, int id) { return !tab.Controls().Widget(id)->isHidden(); }

std::vector<QString> LinesShown(const R& tab) {
  std::vector<QString> out;
  for (int id : R::kLineIds) out.push_back(Shown(List(tab, id)));
  return out;
}

std::vector<bool> LinesEnabled(const R& tab) {
  std::vector<bool> out;
  for (int id : R::kLineIds) out.push_back(List(tab, id)->isEnabled());
  return out;
}

std::vector<std::string> First(const std::vector<std::string>& all, std::size_t n) {
  return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(n, all.size()))};
}

// The order in which the check marks appear.
class CShowOrder final : public QObject {
 public:
  explicit CShowOrder(const R& tab) {
    for (int id : R::kCheckIds) tab.Controls().Widget(id)->installEventFilter(this);
  }
  std::vector<int> order;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) order.push_back(watched->objectName().mid(3).toInt());
    return false;
  }
};

const std::vector<std::string> kReadOrder = {"(ReadRC)", "(ReadR1)", "(ReadR2)", "(ReadR3)",
                                             "(ReadR4)", "(ReadR5)", "(ReadIC)"};

// Shows another tab and this one again, so that the engine reads the tab anew; waits for the
// last value.
void ReadAgain(CSetupRun& run, const R& tab, CUnitTrace& trace) {
  const std::size_t reads = trace.Count("(ReadIC)");
  run.ClickTab(0);
  run.ClickTab(1);
  ASSERT_TRUE(WaitFor([&] {
    return trace.Count("(ReadIC)") > reads && Button(tab, R::kSetControlModeId)->isEnabled() &&
           Button(tab, R::kApplyId)->isEnabled();
  }));
}

TEST(Rs232Tab, Cv3200ReadsShowsAndWritesItsSettings) {
  CGuiHarness h;
  CUnitTrace trace;
  CSimUnit unit = MakeUnit(SimModel::kCV3200, trace);
  unit.SetRs232ControlMode(2);                 // User Mode
  unit.SetRs232Properties({2, 1, 0, 0, 0});    // 9600bps, 8 Bit, None, 1 Bit, None
  unit.SetIrControlMode(1);
  CSetupRun run(h, Transport::kPty, std::move(unit));
  ASSERT_TRUE(run.WaitConnected());
  gui::CMainTabCtrl* tabs = run.ToTabs();
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->tabText(1), "RS232/IR");
  R* tab = run.Tab<R>();
  ASSERT_NE(tab, nullptr);

  // Before the unit's values: "None" everywhere, the buttons disabled.
  ASSERT_TRUE(WaitFor([&] { return List(*tab, R::kControlModeId)->count() == 5; }));
  EXPECT_EQ(Shown(List(*tab, R::kControlModeId)), "None");
  EXPECT_EQ(LinesShown(*tab), std::vector<QString>(5, "None"));
  EXPECT_EQ(Shown(List(*tab, R::kIrModeId)), "None");
  for (int id : {R::kSetControlModeId, R::kSetIrModeId, R::kApplyId}) EXPECT_FALSE(Button(*tab, id)->isEnabled()) << id;
  for (int id : R::kCheckIds) EXPECT_FALSE(Visible(*tab, id)) << id;
  EXPECT_TRUE(Visible(*tab, R::kIrGroupId));

  ASSERT_TRUE(run.WaitFirstTabRead());
  const std::size_t mark = trace.Commands().size();
  run.ClickTab(1);
  ASSERT_TRUE(WaitFor([&] {
    return Button(*tab, R::kSetIrModeId)->isEnabled() && Button(*tab, R::kApplyId)->isEnabled();
  }));
  EXPECT_EQ(First(trace.CommandsFrom(mark), 7), kReadOrder);
  EXPECT_EQ(Shown(List(*tab, R::kControlModeId)), "User Mode");
  EXPECT_EQ(LinesShown(*tab), (std::vector<QString>{"9600bps", "8 Bit", "None", "1 Bit", "None"}));
  EXPECT_EQ(Shown(List(*tab, R::kIrModeId)), "IR Sensor:Bypass");
  EXPECT_EQ(LinesEnabled(*tab), std::vector<bool>(5, true));
  EXPECT_TRUE(Button(*tab, R::kSetControlModeId)->isEnabled());
  for (const char* name : {"RS232 Control Mode", "Set RS232 Control Mode", "Baud Rate", "Data", "Parity", "Stop",
                           "Flow Control", "Apply", "IR Control Mode", "Set IR Control Mode"}) {
    EXPECT_NE(FindByName(tab, name), nullptr) << name;
  }

  // Five line settings, then "(AppMRP)"; a check mark for each acknowledgement.
  Choose(List(*tab, R::kLineIds[0]), 3);  // 19200bps
  Choose(List(*tab, R::kLineIds[2]), 2);  // Even
  const std::size_t writes = trace.Commands().size();
  CShowOrder checks(*tab);
  Click(Button(*tab, R::kApplyId));
  EXPECT_FALSE(Button(*tab, R::kApplyId)->isEnabled());
  ASSERT_TRUE(WaitFor([&] { return Button(*tab, R::kApplyId)->isEnabled(); }));
  for (int id : R::kCheckIds) EXPECT_TRUE(Visible(*tab, id)) << id;
  EXPECT_EQ(checks.order, (std::vector<int>{1045, 1046, 1047, 1048, 1049})) << "one per acknowledgement, in order";
  ASSERT_TRUE(WaitFor([&] { return run.Unit([](CSimUnit& u) { return u.Rs232PropertiesApplied(); }) == 1; }));
  EXPECT_EQ(First(trace.CommandsFrom(writes), 6),
            (std::vector<std::string>{"(SaveR1<3>)", "(SaveR2<1>)", "(SaveR3<2>)", "(SaveR4<0>)", "(SaveR5<0>)",
                                      "(AppMRP)"}));
  EXPECT_EQ(run.Unit([](CSimUnit& u) { return u.Rs232Properties(); }), (std::array<int, 5>{3, 1, 2, 0, 0}));

  // Port Mode closes the line settings: "Apply" then sends nothing; "Set" writes the mode.
  Choose(List(*tab, R::kControlModeId), 0);
  EXPECT_EQ(LinesEnabled(*tab), std::vector<bool>(5, false));
  const std::size_t modeWrites = trace.Commands().size();
  Click(Button(*tab, R::kApplyId));
  Click(Button(*tab, R::kSetControlModeId));
  ASSERT_TRUE(WaitFor([&] { return run.Unit([](CSimUnit& u) { return u.Rs232ControlMode(); }) == 0; }));
  EXPECT_EQ(First(trace.CommandsFrom(modeWrites), 1), std::vector<std::string>{"(SaveRC<0>)"});
  Choose(List(*tab, R::kControlModeId), 4);
  EXPECT_EQ(LinesEnabled(*tab), std::vector<bool>(5, true)) << "every other mode opens them";

  // The IR control mode.
  Choose(List(*tab, R::kIrModeId), 0);
  Click(Button(*tab, R::kSetIrModeId));
  ASSERT_TRUE(WaitFor([&] { return run.Unit([](CSimUnit& u) { return u.IrControlMode(); }) == 0; }));
  EXPECT_EQ(trace.Count("(SaveIC<0>)"), 1u);

  // A value without an entry leaves its list empty, and "Apply" declines to send.
  run.Unit([](CSimUnit& u) {
    u.SetRs232ControlMode(1);
    u.SetRs232Properties({9, 1, 0, 0, 0});
  });
  ReadAgain(run, *tab, trace);
  EXPECT_EQ(List(*tab, R::kLineIds[0])->currentIndex(), -1);
  EXPECT_EQ(Shown(List(*tab, R::kLineIds[0])), "");
  const std::size_t boxes = h.MessageBoxes().size();
  Click(Button(*tab, R::kApplyId));
  ASSERT_TRUE(WaitFor([&] { return h.MessageBoxes().size() > boxes; }));
  EXPECT_TRUE(Button(*tab, R::kApplyId)->isEnabled());
  ReadAgain(run, *tab, trace);  // runs after anything the refused press could have posted
  EXPECT_EQ(trace.Count("(SaveR1<255>)") + trace.Count("(SaveR1<-1>)"), 0u);
  EXPECT_EQ(trace.Count("(AppMRP)"), 1u);
}

TEST(Rs232Tab, Cv3100ShowsItsThreeModesAndNoIrSetting) {
  CGuiHarness h;
  CUnitTrace trace;
  CSimUnit unit = MakeUnit(SimModel::kCV3100, trace);
  unit.SetRs232ControlMode(7);               // LX740 Mode
  unit.SetRs232Properties({4, 1, 1, 1, 1});
  CSetupRun run(h, Transport::kPty, std::move(unit));
  ASSERT_TRUE(run.WaitConnected());
  gui::CMainTabCtrl* tabs = run.ToTabs();
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->tabText(1), "ZigBee RS232");
  R* tab = run.Tab<R>();
  ASSERT_NE(tab, nullptr);
  ASSERT_TRUE(WaitFor([&] { return List(*tab, R::kControlModeId)->count() == 3; }));
  EXPECT_EQ(List(*tab, R::kControlModeId)->itemText(1), "Zigbee Mode");
  EXPECT_EQ(Shown(List(*tab, R::kControlModeId)), "None");
  for (int id : {R::kIrModeId, R::kSetIrModeId, R::kIrGroupId, R::kIrLabelId}) EXPECT_FALSE(Visible(*tab, id)) << id;

  ASSERT_TRUE(run.WaitFirstTabRead());
  const std::size_t mark = trace.Commands().size();
  run.ClickTab(1);
  ASSERT_TRUE(WaitFor([&] { return Button(*tab, R::kApplyId)->isEnabled() && trace.Count("(ReadIC)") == 1; }));
  EXPECT_EQ(First(trace.CommandsFrom(mark), 7), kReadOrder);
  EXPECT_EQ(Shown(List(*tab, R::kControlModeId)), "LX740 Mode");
  EXPECT_EQ(LinesShown(*tab), (std::vector<QString>{"38400bps", "8 Bit", "Odd", "2 Bit", "Hardware"}));
  EXPECT_EQ(LinesEnabled(*tab), (std::vector<bool>{true, false, false, false, false}))
      << "LX740 Mode: the baud rate only";

  // In LX740 Mode all five are written, the disabled ones too.
  Choose(List(*tab, R::kLineIds[0]), 6);  // 115200bps
  const std::size_t writes = trace.Commands().size();
  Click(Button(*tab, R::kApplyId));
  ASSERT_TRUE(WaitFor([&] { return Visible(*tab, R::kCheckIds[4]) && Button(*tab, R::kApplyId)->isEnabled(); }));
  ASSERT_TRUE(WaitFor([&] { return run.Unit([](CSimUnit& u) { return u.Rs232PropertiesApplied(); }) == 1; }));
  EXPECT_EQ(First(trace.CommandsFrom(writes), 6),
            (std::vector<std::string>{"(SaveR1<6>)", "(SaveR2<1>)", "(SaveR3<1>)", "(SaveR4<1>)", "(SaveR5<1>)",
                                      "(AppMRP)"}));

  // Zigbee Mode travels as 5; the baud rate closes.
  Choose(List(*tab, R::kControlModeId), 1);
  EXPECT_EQ(LinesEnabled(*tab), std::vector<bool>(5, false));
  const std::size_t boxes = h.MessageBoxes().size();
  Click(Button(*tab, R::kApplyId));  // not in this mode: nothing, not even a message
  Click(Button(*tab, R::kSetControlModeId));
  ASSERT_TRUE(WaitFor([&] { return run.Unit([](CSimUnit& u) { return u.Rs232ControlMode(); }) == 5; }));
  EXPECT_EQ(trace.Count("(SaveRC<5>)"), 1u);
  EXPECT_EQ(trace.Count("(AppMRP)"), 1u);
  EXPECT_EQ(h.MessageBoxes().size(), boxes);

  // The unit's numbers read back into the three entries.
  const std::pair<int, const char*> readBack[] = {{5, "Zigbee Mode"}, {3, "Port Mode"}, {0, "Port Mode"},
                                                  {7, "LX740 Mode"},  {6, ""}};
  for (const auto& [rc, shown] : readBack) {
    run.Unit([rc = rc](CSimUnit& u) { u.SetRs232ControlMode(rc); });
    ReadAgain(run, *tab, trace);
    EXPECT_EQ(Shown(List(*tab, R::kControlModeId)), shown) << rc;
  }
  // RC 6 has no entry: "Set" declines to send.
  ASSERT_EQ(List(*tab, R::kControlModeId)->currentIndex(), -1);
  Click(Button(*tab, R::kSetControlModeId));
  ASSERT_TRUE(WaitFor([&] { return h.MessageBoxes().size() > boxes; }));
  ReadAgain(run, *tab, trace);
  for (const std::string& command : trace.Commands()) {
    EXPECT_TRUE(command == "(SaveRC<5>)" || !command.starts_with("(SaveRC")) << command;
  }
}

}  // namespace
}  // namespace cv::test
