// The port and sensor tab against the simulated unit: the read, the writes, the lamps, the
// defaults behind their question, and the automatic calibration.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QSlider>
#include <QTest>
#include <string>
#include <vector>

#include "ui/common/QuestDlg.h"
#include "msg/Messages.h"
#include "setup_second/SetupBench.h"
#include "ui/setup/SetupActiveSensor.h"
#include "ui/setup/SetupOutputTabs.h"

namespace cv::test {
namespace {

QString Row(int channel, const char* role) { return QStringLiteral("I/O %1 %2").arg(channel).arg(role); }

// I/O 1 video 1.2 V, I/O 2 audio 0.7 V, I/O 3 trigger 2.0 V, I/O 8 video 0.5 V, the others in
// Port Mode with the unit's defaults.
CSimUnit SensorUnit() {
  CSimUnit unit;
  unit.SetSensor(1, {1, 12, 5, 25});
  unit.SetSensor(2, {2, 4, 7, 25});
  unit.SetSensor(3, {3, 5, 3, 20});
  unit.SetSensor(8, {1, 5, 3, 25});
  return unit;
}

std::string Write(const char* what, int channel, int value) {
  char text[32];
  std::snprintf(text, sizeof text, "(Save%s[%d]<%02d>)", what, channel, value);
  return text;
}

std::vector<std::string> ChannelWrites(int channel, int ssm, int asv, int asa, int tsm) {
  return {Write("ASV", channel, asv), Write("ASA", channel, asa), Write("TSM", channel, tsm),
          Write("SSM", channel, ssm)};
}

bool IsSensorWrite(const std::string& c) {
  return c.starts_with("(SaveASV") || c.starts_with("(SaveASA") || c.starts_with("(SaveTSM") ||
         c.starts_with("(SaveSSM");
}

class SensorTabTest : public ::testing::Test {
 protected:
  void Start(CSimUnit unit) {
    bench = std::make_unique<CSetupBench>(std::move(unit));
    ASSERT_TRUE(bench->ToTabs());
    tab = bench->Tab<gui::CSetupActiveSensor>();
    ASSERT_NE(tab, nullptr);
  }

  QWidget* Ctl(int channel, const char* role) const { return Named(*tab, Row(channel, role)); }
  QString Text(int channel) const { return TextOf(Ctl(channel, "voltage")); }
  QString Mode(int channel) const { return TextOf(Ctl(channel, "mode")); }
  bool Shown(int channel, const char* role) const { return Ctl(channel, role)->isVisible(); }
  QSlider* Slider(int channel) const { return qobject_cast<QSlider*>(Ctl(channel, "level")); }
  bool Ready() const { return Ctl(8, "Set")->isEnabled() && Named(*tab, "ALL Set")->isEnabled(); }

  // Selects the tab and waits until this read's last mode is shown. The tab-selected notice
  // disables "Set" before the first read goes out, so readiness seen after the unit received
  // the last read is this read's.
  void SelectAndRead() {
    const std::size_t before = bench->ReceivedStarting("(ReadSSM[8])").size();
    bench->Select(*tab);
    ASSERT_TRUE(WaitFor([&] { return bench->ReceivedStarting("(ReadSSM[8])").size() > before; }));
    ASSERT_TRUE(WaitFor([&] { return Ready(); }));
  }

  // Picks a mode in a channel's list with the arrow keys, as a user does.
  void PickMode(QWidget* list, int index) {
    auto* combo = qobject_cast<QComboBox*>(list);
    ASSERT_NE(combo, nullptr);
    while (combo->currentIndex() < index) QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > index) QTest::keyClick(combo, Qt::Key_Up);
  }

  std::vector<std::string> SensorWrites() const {
    std::vector<std::string> out;
    for (const auto& c : bench->Received())
      if (IsSensorWrite(c)) out.push_back(c);
    return out;
  }

  std::unique_ptr<CSetupBench> bench;
  gui::CSetupActiveSensor* tab = nullptr;
};

TEST_F(SensorTabTest, ReadsEachChannelInOrderAndShowsItsMode) {
  Start(SensorUnit());
  // Before the unit's modes, no list has an entry chosen.
  for (int n = 1; n <= 8; ++n) EXPECT_EQ(Mode(n), "") << n;

  SelectAndRead();
  ASSERT_TRUE(bench->WaitReceived("(ReadSSS)"));
  std::vector<std::string> expected;
  for (int n = 1; n <= 8; ++n) {
    for (const char* what : {"ASV", "ASA", "TSM", "SSM"})
      expected.push_back("(Read" + std::string(what) + "[" + std::to_string(n) + "])");
  }
  expected.push_back("(ReadSSS)");
  std::vector<std::string> reads;
  for (const auto& c : bench->Received()) {
    const bool sensorRead = c.starts_with("(ReadAS") || c.starts_with("(ReadTS") || c.starts_with("(ReadSS");
    if (sensorRead && reads.size() < expected.size()) reads.push_back(c);
  }
  EXPECT_EQ(reads, expected);

  struct Expected {
    int channel;
    QString mode, text;
    bool sliderEnabled, lamp;
  };
  for (const Expected& s : {Expected{1, "Video", "+1.2", true, true}, Expected{2, "Audio", "+0.7", true, true},
                         Expected{3, "Trigger", "+2.0", true, true}, Expected{4, "Port Mode", "+2.5", false, false},
                         Expected{8, "Video", "+0.5", true, true}}) {
    EXPECT_EQ(Mode(s.channel), s.mode) << s.channel;
    EXPECT_EQ(Text(s.channel), s.text) << s.channel;
    EXPECT_EQ(Slider(s.channel)->isEnabled(), s.sliderEnabled) << s.channel;
    EXPECT_EQ(Ctl(s.channel, "voltage")->isEnabled(), s.sliderEnabled) << s.channel;
    EXPECT_EQ(Shown(s.channel, "no signal"), s.lamp) << s.channel;
    EXPECT_FALSE(Shown(s.channel, "signal")) << s.channel;
  }

  // Ready: the top list gives every channel its mode, each showing its own reference.
  PickMode(Named(*tab, "ALL mode"), 0);
  PickMode(Named(*tab, "ALL mode"), 2);
  for (int n = 1; n <= 8; ++n) EXPECT_EQ(Mode(n), "Audio") << n;
  EXPECT_EQ(Text(1), "+0.5");
  EXPECT_EQ(Text(2), "+0.7");
  EXPECT_EQ(Text(4), "+0.3");

  // Chosen again, the tab is not ready until the modes are in: the top list and "Default All"
  // do nothing.
  bench->Harness().Loop().Post(tab->Window(), UM_SENSOR_TAB_SELECTED);
  ASSERT_TRUE(WaitFor([&] { return !Ctl(1, "Set")->isEnabled(); }));
  PickMode(Named(*tab, "ALL mode"), 1);
  for (int n = 1; n <= 8; ++n) EXPECT_EQ(Mode(n), "Audio") << n;
  QTest::mouseClick(Named(*tab, "Default All"), Qt::LeftButton);
  EXPECT_EQ(WaitForWindow<gui::CQuestDlg>(0), nullptr);
}

TEST_F(SensorTabTest, SetWritesTheChannelsReferencesThenItsMode) {
  Start(SensorUnit());
  SelectAndRead();
  ASSERT_TRUE(Click(Ctl(1, "Set")));
  EXPECT_FALSE(Ctl(1, "Set")->isEnabled());
  ASSERT_TRUE(WaitFor([&] { return Shown(1, "written") && Ctl(1, "Set")->isEnabled(); }));
  EXPECT_EQ(SensorWrites(), ChannelWrites(1, 1, 12, 5, 25));

  // I/O 4 to Trigger: its trigger reference shows, the slider moves it, "Set" writes it.
  PickMode(Ctl(4, "mode"), 3);
  EXPECT_EQ(Mode(4), "Trigger");
  EXPECT_EQ(Text(4), "+2.5");
  EXPECT_TRUE(Slider(4)->isEnabled());
  EXPECT_TRUE(Shown(4, "no signal"));
  QTest::keyClick(Slider(4), Qt::Key_PageDown);
  EXPECT_EQ(Text(4), "+1.5");
  ASSERT_TRUE(Click(Ctl(4, "Set")));
  ASSERT_TRUE(WaitFor([&] { return Shown(4, "written"); }));
  auto expected = ChannelWrites(1, 1, 12, 5, 25);
  for (const auto& c : ChannelWrites(4, 3, 5, 3, 15)) expected.push_back(c);
  EXPECT_EQ(SensorWrites(), expected);
  bench->Server().WithUnit([](CSimUnit& u) {
    EXPECT_EQ(u.Sensor(4).ssm, 3);
    EXPECT_EQ(u.Sensor(4).tsm, 15);
  });
}

TEST_F(SensorTabTest, AllWritesEveryChannelWithAutoModesAsTheirKindAndUnknownModesKept) {
  CSimUnit unit = SensorUnit();
  unit.SetSensor(5, {7, 6, 4, 22});  // a mode the page has no entry for
  Start(std::move(unit));
  SelectAndRead();
  EXPECT_EQ(Mode(5), "");
  EXPECT_FALSE(Shown(5, "no signal"));
  // I/O 3 in "Audio Auto" goes out as audio with its audio reference.
  PickMode(Ctl(3, "mode"), 5);
  EXPECT_FALSE(Slider(3)->isEnabled());
  ASSERT_TRUE(Click(Named(*tab, "ALL Set")));
  // While the 32 writes run, "Set" does nothing.
  QTest::mouseClick(Ctl(1, "Set"), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return Ready(); }));
  std::vector<std::string> expected;
  const int channels[8][4] = {{1, 12, 5, 25}, {2, 4, 7, 25}, {2, 5, 3, 20}, {0, 5, 3, 25},
                              {7, 6, 4, 22},  {0, 5, 3, 25}, {0, 5, 3, 25}, {1, 5, 3, 25}};
  for (int n = 1; n <= 8; ++n) {
    const int* c = channels[n - 1];
    for (const auto& w : ChannelWrites(n, c[0], c[1], c[2], c[3])) expected.push_back(w);
  }
  EXPECT_EQ(SensorWrites(), expected);
  for (int n = 1; n <= 8; ++n) EXPECT_TRUE(Shown(n, "written")) << n;
}

TEST_F(SensorTabTest, LampsFollowTheSignal) {
  Start(SensorUnit());
  SelectAndRead();
  // I/O 1 detects video at 1.2 V and above, I/O 8 at 0.5 V; I/O 4 is a plain port.
  bench->Server().WithUnit([](CSimUnit& u) {
    u.SetSignalLevel(1, 20);
    u.SetSignalLevel(8, 5);
    u.SetSignalLevel(4, 30);
  });
  ASSERT_TRUE(WaitFor([&] { return Shown(1, "signal") && Shown(8, "signal"); }));
  EXPECT_FALSE(Shown(1, "no signal"));
  EXPECT_FALSE(Shown(8, "no signal"));
  for (int n : {2, 3}) {
    EXPECT_TRUE(Shown(n, "no signal")) << n;
    EXPECT_FALSE(Shown(n, "signal")) << n;
  }
  EXPECT_FALSE(Shown(4, "signal"));
  EXPECT_FALSE(Shown(4, "no signal"));

  bench->Server().WithUnit([](CSimUnit& u) { u.SetSignalLevel(1, 11); });
  ASSERT_TRUE(WaitFor([&] { return Shown(1, "no signal"); }));
  EXPECT_FALSE(Shown(1, "signal"));
  EXPECT_TRUE(Shown(8, "signal"));
}

TEST_F(SensorTabTest, DefaultAllConfirmedWritesTheDefaultsToEveryChannel) {
  Start(SensorUnit());
  SelectAndRead();
  ASSERT_TRUE(Click(Named(*tab, "Default All")));
  auto* question = WaitForWindow<gui::CQuestDlg>();
  ASSERT_NE(question, nullptr);
  ASSERT_TRUE(Click(FindByName(question, "Okay")));
  for (int n = 1; n <= 8; ++n) {
    EXPECT_EQ(Mode(n), "Port Mode") << n;
    EXPECT_EQ(Text(n), "+2.5") << n;
    EXPECT_FALSE(Slider(n)->isEnabled()) << n;
    EXPECT_FALSE(Ctl(n, "Set")->isEnabled()) << n;
  }
  ASSERT_TRUE(WaitFor([&] { return Ready(); }));
  std::vector<std::string> expected;
  for (int n = 1; n <= 8; ++n)
    for (const auto& w : ChannelWrites(n, 0, 5, 3, 25)) expected.push_back(w);
  EXPECT_EQ(SensorWrites(), expected);
  bench->Server().WithUnit([](CSimUnit& u) {
    for (int n = 1; n <= 8; ++n) {
      const SimSensor s = u.Sensor(n);
      EXPECT_EQ(std::vector<int>({s.ssm, s.asv, s.asa, s.tsm}), std::vector<int>({0, 5, 3, 25})) << n;
    }
  });
}

TEST_F(SensorTabTest, DefaultAllConfirmedWhileTheTabIsReadAgainWritesNothing) {
  Start(SensorUnit());
  SelectAndRead();
  ASSERT_TRUE(Click(Named(*tab, "Default All")));
  auto* question = WaitForWindow<gui::CQuestDlg>();
  ASSERT_NE(question, nullptr);
  // The unit came back meanwhile: the engine reads the tab shown again, as after a reconnection.
  bench->Harness().Loop().Post(bench->Frame().EngineWindow(), UM_TAB_SELECTED, 5);
  ASSERT_TRUE(WaitFor([&] { return !Ready(); }));
  if (WaitForWindow<gui::CQuestDlg>(0)) Click(FindByName(WaitForWindow<gui::CQuestDlg>(0), "Okay"));
  ASSERT_TRUE(WaitFor([&] { return Ready(); }));
  WaitFor([] { return false; }, 300);
  EXPECT_EQ(SensorWrites(), std::vector<std::string>{}) << "defaults written over values not read yet";
  EXPECT_EQ(Mode(1), "Video");
  EXPECT_EQ(Text(1), "+1.2");
}

TEST_F(SensorTabTest, DefaultAllCancelledOrClosedSendsNothing) {
  Start(SensorUnit());
  SelectAndRead();
  for (const bool escape : {false, true}) {
    ASSERT_TRUE(Click(Named(*tab, "Default All")));
    auto* question = WaitForWindow<gui::CQuestDlg>();
    ASSERT_NE(question, nullptr);
    if (escape) {
      QTest::keyClick(question, Qt::Key_Escape);
    } else {
      ASSERT_TRUE(Click(FindByName(question, "Cancel")));
    }
    ASSERT_TRUE(WaitFor([] { return WaitForWindow<gui::CQuestDlg>(0) == nullptr; }));
    EXPECT_EQ(Mode(1), "Video");
    EXPECT_EQ(Text(1), "+1.2");
  }
  // The next write is the first one the unit sees.
  ASSERT_TRUE(Click(Ctl(2, "Set")));
  ASSERT_TRUE(WaitFor([&] { return Shown(2, "written"); }));
  EXPECT_EQ(SensorWrites(), ChannelWrites(2, 2, 4, 7, 25));
}

std::vector<int> Levels(const std::vector<std::string>& writes) {
  std::vector<int> out;
  for (const auto& w : writes) out.push_back(std::stoi(w.substr(w.find('<') + 1)));
  return out;
}

TEST_F(SensorTabTest, CalibrationFindsTheMiddleOfTheDetectingLevelsAndWritesIt) {
  CSimUnit unit = SensorUnit();
  unit.SetSignalLevel(2, 10);  // I/O 2 detects at references 0.1 .. 1.0 V
  unit.SetSensor(2, {1, 5, 7, 25});
  Start(std::move(unit));
  SelectAndRead();
  PickMode(Ctl(2, "mode"), 4);
  EXPECT_EQ(Mode(2), "Video Auto");
  bench->ClearReceived();
  ASSERT_TRUE(Click(Ctl(2, "Set")));
  // While it runs the page is not ready: other writes do nothing.
  ASSERT_TRUE(bench->WaitReceived(Write("ASV", 2, 2)));
  QTest::mouseClick(Ctl(1, "Set"), Qt::LeftButton);
  QTest::mouseClick(Named(*tab, "ALL Set"), Qt::LeftButton);

  ASSERT_TRUE(WaitFor([&] { return Shown(2, "written") && Ctl(2, "Set")->isEnabled(); }, 60000));
  // The check mark comes with the acknowledgement of the mode; the level follows it.
  ASSERT_TRUE(WaitFor([&] { return bench->ReceivedStarting("(SaveASV[2]").size() == 12; }));
  // Levels 1..10 detect, 11 does not: the middle of the run, (0 + 9 + 1) / 2 + 1 = 6.
  std::vector<int> tried = Levels(bench->ReceivedStarting("(SaveASV[2]"));
  std::vector<int> expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 6};
  EXPECT_EQ(tried, expected);
  for (const auto& c : bench->ReceivedStarting("(SaveSSM")) EXPECT_EQ(c, "(SaveSSM[2]<01>)");
  EXPECT_TRUE(bench->ReceivedStarting("(SaveASA").empty());
  EXPECT_EQ(Text(2), "+0.6");
  EXPECT_EQ(Mode(2), "Video Auto");
  bench->Server().WithUnit([](CSimUnit& u) {
    EXPECT_EQ(u.Sensor(2).ssm, 1);
    EXPECT_EQ(u.Sensor(2).asv, 6);
  });
  // Ready again.
  ASSERT_TRUE(Click(Ctl(1, "Set")));
  EXPECT_TRUE(bench->WaitReceived(Write("SSM", 1, 1)));
}

TEST_F(SensorTabTest, CalibrationWithoutADetectingLevelStopsAtTheTop) {
  Start(SensorUnit());
  SelectAndRead();
  PickMode(Ctl(3, "mode"), 5);
  bench->ClearReceived();
  ASSERT_TRUE(Click(Ctl(3, "Set")));
  ASSERT_TRUE(WaitFor([&] { return Shown(3, "written") && Ctl(3, "Set")->isEnabled(); }, 60000));
  // The stop comes with the first status after level 3.3 V was asked for; the write follows.
  ASSERT_TRUE(bench->WaitReceived(Write("ASA", 3, 33)));
  std::vector<int> expected;
  for (int level = 1; level <= 33; ++level) expected.push_back(level);
  EXPECT_EQ(Levels(bench->ReceivedStarting("(SaveASA[3]")), expected);
  EXPECT_EQ(Text(3), "+3.3");
  bench->Server().WithUnit([](CSimUnit& u) {
    EXPECT_EQ(u.Sensor(3).ssm, 2);
    EXPECT_EQ(u.Sensor(3).asa, 33);
  });
}

TEST_F(SensorTabTest, LeavingTheTabAbandonsTheCalibrationAndReturningReadsAgain) {
  CSimUnit unit = SensorUnit();
  unit.SetSignalLevel(2, 20);
  Start(std::move(unit));
  auto& ir = *bench->Tab<gui::CSetupIrTx>();
  SelectAndRead();
  PickMode(Ctl(2, "mode"), 4);
  ASSERT_TRUE(Click(Ctl(2, "Set")));
  ASSERT_TRUE(bench->WaitReceived(Write("ASV", 2, 3)));

  bench->ClearReceived();
  bench->Select(ir);
  // Status replies still on their way when the user turned away: enough to end a step.
  static const char kStatus[] = "FF";
  for (int i = 0; i < 5; ++i)
    bench->Harness().Loop().Post(tab->Window(), UM_SENSOR_STATUS, PassReplyText(kStatus));
  ASSERT_TRUE(WaitFor([&] { return Named(ir, "ALL Set")->isEnabled(); }));
  ASSERT_TRUE(Click(Named(ir, "I/O 1 Set")));
  ASSERT_TRUE(WaitFor([&] { return !bench->ReceivedStarting("(SaveIRO[1]").empty(); }));
  // From the first read of the other tab on, the calibration wrote nothing more.
  const auto received = bench->Received();
  const auto firstRead = std::find(received.begin(), received.end(), "(ReadIRO[1])");
  ASSERT_NE(firstRead, received.end());
  EXPECT_TRUE(std::none_of(firstRead, received.end(), IsSensorWrite));
  std::vector<std::string> irReads;
  for (const auto& c : received)
    if (c.starts_with("(ReadIRO")) irReads.push_back(c);
  EXPECT_EQ(irReads.size(), 8u);

  bench->ClearReceived();
  SelectAndRead();
  // The keep-alive probe may still go out before the tab's reads begin.
  auto reread = bench->Received();
  std::erase(reread, std::string("(OpenUB)"));
  ASSERT_FALSE(reread.empty());
  EXPECT_EQ(reread.front(), "(ReadASV[1])");
  // The unit knows the channel as a video sensor at the last level tried.
  EXPECT_EQ(Mode(2), "Video");
  const int asv = bench->Server().WithUnit([](CSimUnit& u) { return u.Sensor(2).asv; });
  EXPECT_GE(asv, 3);
  EXPECT_EQ(Text(2), QString::asprintf("+%d.%d", asv / 10, asv % 10));
}

}  // namespace
}  // namespace cv::test
