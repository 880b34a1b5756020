// The three output-voltage tabs against the simulated unit: one table of the family's members.
#include <gtest/gtest.h>

#include <QSlider>
#include <QTest>
#include <functional>

#include "msg/Messages.h"
#include "setup_second/SetupBench.h"
#include "ui/setup/SetupOutputTabs.h"
#include "ui/setup/SetupTcpIp.h"

namespace cv::test {
namespace {

struct OutputCase {
  const char* name;
  std::function<gui::COutputLevelTab*(CSetupBench&)> make;
  SimOutput kind;
  std::string mnemonic;  // IRO, RSO, TRO
  QString low, high;     // scale labels
  QString lowText;       // the lowest level's text
  std::string lowWire;   // the lowest level on the wire
  QString preset;        // preset caption
  QString presetText;
  std::string presetWire;
  bool writesEnabledAtCreation;
  unsigned tabShown;
  unsigned valueMessage;
};

const OutputCase kCases[] = {
    {"IR", [](CSetupBench& b) -> gui::COutputLevelTab* { return b.Tab<gui::CSetupIrTx>(); }, SimOutput::kIr, "IRO",
     "+5V", "+12V", "+5.0", "050", "+12V", "+12.0", "120", false, UM_IR_TAB_SELECTED, UM_IRO_VALUE},
    {"RS232", [](CSetupBench& b) -> gui::COutputLevelTab* { return b.Tab<gui::CSetupRsTx>(); }, SimOutput::kRs232,
     "RSO", "+5V", "+12V", "+5.0", "050", "+5V", "+5.0", "050", true, UM_RSTX_TAB_SELECTED, UM_RSO_VALUE},
    {"Trigger", [](CSetupBench& b) -> gui::COutputLevelTab* { return b.Tab<gui::CSetupTriggerTx>(); },
     SimOutput::kTrigger, "TRO", "+3.3V", "+12V", "+3.3", "033", "+12V", "+12.0", "120", false,
     UM_TRIGGER_TAB_SELECTED, UM_TRO_VALUE},
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

// Unit levels: I/O 1 below every range, I/O 3 at 6.5 V, the others 6.0 V + n tenths.
constexpr int kUnitLevels[8] = {0, 62, 65, 64, 65, 66, 67, 68};

CSimUnit UnitWithLevels(SimOutput kind) {
  CSimUnit unit;
  for (int n = 1; n <= 8; ++n) unit.SetOutputLevel(kind, n, kUnitLevels[n - 1]);
  return unit;
}

QString Row(int channel, const QString& role) { return QStringLiteral("I/O %1 %2").arg(channel).arg(role); }

class OutputTabTest : public ::testing::TestWithParam<OutputCase> {
 protected:
  void SetUp() override {
    const OutputCase& c = GetParam();
    bench = std::make_unique<CSetupBench>(UnitWithLevels(c.kind));
    ASSERT_TRUE(bench->ToTabs());
    tab = c.make(*bench);
    ASSERT_NE(tab, nullptr);
  }

  QWidget* Ctl(int channel, const QString& role) const { return Named(*tab, Row(channel, role)); }
  QString Text(int channel) const { return TextOf(Ctl(channel, QStringLiteral("voltage"))); }
  // The mark's own state, whether its tab is shown or not.
  bool CheckShown(int channel) const { return !Ctl(channel, QStringLiteral("written"))->isHidden(); }
  QSlider* Slider(int channel) const { return qobject_cast<QSlider*>(Ctl(channel, QStringLiteral("level"))); }
  std::string Wire(const char* verb, int channel) const {
    return "(" + std::string(verb) + GetParam().mnemonic + "[" + std::to_string(channel) + "]";
  }

  // Selects the tab and waits until the unit's eighth value of this read is shown.
  void SelectAndRead() {
    const std::string last = Wire("Read", 8) + ")";
    const std::size_t before = bench->ReceivedStarting(last).size();
    bench->Select(*tab);
    ASSERT_TRUE(WaitFor([&] { return bench->ReceivedStarting(last).size() > before; }));
    ASSERT_TRUE(WaitFor([&] { return Text(8) == "+6.8" && Ctl(8, "Set")->isEnabled(); }));
  }

  std::unique_ptr<CSetupBench> bench;
  gui::COutputLevelTab* tab = nullptr;
};

TEST_P(OutputTabTest, ShowsPresetsThenReadsAndWritesOneChannel) {
  const OutputCase& c = GetParam();
  // As built, before its tab is chosen: every port preset, no check mark, the scale at the
  // first slider.
  for (int n = 1; n <= 8; ++n) {
    EXPECT_EQ(Text(n), c.presetText) << n;
    EXPECT_FALSE(CheckShown(n)) << n;
    EXPECT_EQ(Ctl(n, "Set")->isEnabled(), c.writesEnabledAtCreation) << n;
    ASSERT_NE(Ctl(n, c.preset), nullptr) << n;
  }
  EXPECT_EQ(Named(*tab, "ALL Set")->isEnabled(), c.writesEnabledAtCreation);
  ASSERT_NE(Named(*tab, c.low), nullptr);
  EXPECT_EQ(TextOf(Named(*tab, c.low)), c.low);
  ASSERT_NE(Named(*tab, c.high), nullptr);
  EXPECT_EQ(TextOf(Named(*tab, c.high)), c.high);

  SelectAndRead();
  std::vector<std::string> reads;
  for (int n = 1; n <= 8; ++n) reads.push_back(Wire("Read", n) + ")");
  EXPECT_EQ(bench->ReceivedStarting("(Read" + c.mnemonic), reads);
  EXPECT_TRUE(bench->ReceivedStarting("(Save").empty());
  // A level below the range puts the slider at its lower end, and the page takes that level.
  EXPECT_EQ(Text(1), c.lowText);
  EXPECT_EQ(Text(3), "+6.5");

  QTest::keyClick(Slider(3), Qt::Key_PageUp);
  EXPECT_EQ(Text(3), "+7.5");
  ASSERT_TRUE(Click(Ctl(3, "Set")));
  ASSERT_TRUE(bench->WaitReceived(Wire("Save", 3) + "<075>)"));
  EXPECT_TRUE(WaitFor([&] { return CheckShown(3); }));

  ASSERT_TRUE(Click(Ctl(1, "Set")));
  ASSERT_TRUE(bench->WaitReceived(Wire("Save", 1) + "<" + c.lowWire + ">)"));
  EXPECT_TRUE(WaitFor([&] { return CheckShown(1); }));

  ASSERT_TRUE(Click(Ctl(2, c.preset)));
  EXPECT_EQ(Text(2), c.presetText);
  ASSERT_TRUE(Click(Ctl(2, "Set")));
  ASSERT_TRUE(bench->WaitReceived(Wire("Save", 2) + "<" + c.presetWire + ">)"));
  EXPECT_TRUE(WaitFor([&] { return CheckShown(2); }));
  bench->Server().WithUnit([&](CSimUnit& u) {
    EXPECT_EQ(u.OutputLevel(c.kind, 3), 75);
    EXPECT_EQ(u.OutputLevel(c.kind, 1), std::stoi(c.lowWire));
    EXPECT_EQ(u.OutputLevel(c.kind, 2), std::stoi(c.presetWire));
  });

  // The slider's ends are the member's range.
  QTest::keyClick(Slider(4), Qt::Key_Home);
  EXPECT_EQ(Text(4), c.lowText);
  QTest::keyClick(Slider(4), Qt::Key_End);
  EXPECT_EQ(Text(4), "+12.0");
}

TEST_P(OutputTabTest, CheckMarkFollowsTheSliderButNotThePresetAndSurvivesARead) {
  const OutputCase& c = GetParam();
  SelectAndRead();
  ASSERT_TRUE(Click(Ctl(3, "Set")));
  ASSERT_TRUE(WaitFor([&] { return CheckShown(3); }));
  // Off the acknowledged level the mark goes, and coming back does not bring it back.
  QTest::keyClick(Slider(3), Qt::Key_PageUp);
  EXPECT_FALSE(CheckShown(3));
  QTest::keyClick(Slider(3), Qt::Key_PageDown);
  EXPECT_EQ(Text(3), "+6.5");
  EXPECT_FALSE(CheckShown(3));

  ASSERT_TRUE(Click(Ctl(3, "Set")));
  ASSERT_TRUE(WaitFor([&] { return CheckShown(3); }));
  ASSERT_TRUE(Click(Ctl(2, "Set")));
  ASSERT_TRUE(WaitFor([&] { return CheckShown(2); }));
  // A preset changes the level and keeps the mark.
  ASSERT_TRUE(Click(Ctl(3, c.preset)));
  EXPECT_EQ(Text(3), c.presetText);
  EXPECT_TRUE(CheckShown(3));

  // Away and back on the tab: the unit still holds 6.5 V on I/O 3, which differs from the
  // page's preset, so that mark goes; I/O 2's level is the unit's and its mark stays.
  bench->Select(*bench->Tab<gui::CSetupTcpIp>());
  SelectAndRead();
  EXPECT_EQ(Text(3), "+6.5");
  EXPECT_FALSE(CheckShown(3));
  EXPECT_TRUE(CheckShown(2));
}

TEST_P(OutputTabTest, SetAndAllDoNothingUntilTheEighthValue) {
  const OutputCase& c = GetParam();
  SelectAndRead();
  // The tab chosen again and seven of the eight values in, as the engine hands them over.
  CQtMessageLoop& loop = bench->Harness().Loop();
  loop.Post(tab->Window(), c.tabShown);
  for (int i = 0; i < 7; ++i) loop.Post(tab->Window(), c.valueMessage, static_cast<WParam>(i), 70 + i);
  ASSERT_TRUE(WaitFor([&] { return Text(7) == "+7.6"; }));
  ASSERT_TRUE(Ctl(2, "Set")->isEnabled());
  EXPECT_FALSE(Named(*tab, "ALL Set")->isEnabled());
  QTest::mouseClick(Ctl(2, "Set"), Qt::LeftButton);

  loop.Post(tab->Window(), c.valueMessage, 7, 77);
  ASSERT_TRUE(WaitFor([&] { return Text(8) == "+7.7" && Named(*tab, "ALL Set")->isEnabled(); }));
  ASSERT_TRUE(Click(Ctl(2, "Set")));
  ASSERT_TRUE(bench->WaitReceived(Wire("Save", 2) + "<071>)"));
  ASSERT_TRUE(WaitFor([&] { return CheckShown(2); }));
  // The click before the eighth value sent nothing.
  EXPECT_EQ(bench->ReceivedStarting("(Save"), std::vector<std::string>{Wire("Save", 2) + "<071>)"});
}

TEST_P(OutputTabTest, WriteAllGoesInChannelOrderWithAMarkPerAcknowledgement) {
  const OutputCase& c = GetParam();
  SelectAndRead();
  QTest::keyClick(Slider(4), Qt::Key_PageUp);  // 6.4 V -> 7.4 V
  ASSERT_TRUE(Click(Named(*tab, "ALL Set")));
  // While the eight writes run, "Set" stays enabled but does nothing.
  ASSERT_TRUE(Click(Ctl(2, "Set")));
  ASSERT_TRUE(WaitFor([&] {
    for (int n = 1; n <= 8; ++n)
      if (!CheckShown(n)) return false;
    return true;
  }));
  std::vector<std::string> writes;
  for (int n = 1; n <= 8; ++n) {
    const int level = n == 4 ? 74 : n == 1 ? std::stoi(c.lowWire) : kUnitLevels[n - 1];
    char value[8];
    std::snprintf(value, sizeof value, "<%03d>)", level);
    writes.push_back(Wire("Save", n) + value);
  }
  EXPECT_EQ(bench->ReceivedStarting("(Save"), writes);

  // The acknowledgement of I/O 8 ends the write: "Set" works again.
  ASSERT_TRUE(Click(Ctl(2, "Set")));
  EXPECT_TRUE(WaitFor([&] { return bench->ReceivedStarting("(Save").size() == 9; }));
}

INSTANTIATE_TEST_SUITE_P(Family, OutputTabTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<OutputCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace cv::test
