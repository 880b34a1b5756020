// The status tab against the simulated unit: the endless read while it is shown, the texts of
// both models, leaving the tab and losing the unit.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "msg/Messages.h"
#include "protocol/StatusTexts.h"
#include "setup_second/SetupBench.h"
#include "ui/setup/SetupOutputTabs.h"
#include "ui/setup/SetupStatus.h"

namespace cv::test {
namespace {

const char* const kPortTexts[8] = {"IR Output", "RS232 TX", "Video Sensor", "Audio Sensor",
                                   "Trigger Output", "Port Mode", "IR Input", "Trigger Input"};

// Builds the unit each status test starts from: every port answers with its own text, relay 1
// reads "1", relay 2 reads "0" and the IR sensor reads "1", so after one read most boxes differ
// from the texts the tab shows before it polls.
CSimUnit StatusUnit(SimModel model) {
  CSimUnit unit(model);
  for (int n = 1; n <= 8; ++n) unit.SetPortStatus(n, kPortTexts[n - 1]);
  unit.SetRelayState(1, "1");
  unit.SetRelayState(2, "0");
  unit.SetIrSensorState("1");
  return unit;
}

// One poll in the order the tab must send it: I/O 1 to 8, then relay 1, relay 2 and the IR sensor,
// eleven commands in all.
std::vector<std::string> OneCycle() {
  std::vector<std::string> cycle;
  for (int n = 1; n <= 8; ++n) cycle.push_back("(ReadIOS[" + std::to_string(n) + "])");
  for (const char* c : {"(ReadL1)", "(ReadL2)", "(ReadIS)"}) cycle.push_back(c);
  return cycle;
}

// Separates the poll's commands from the rest of the recorded traffic, such as the reads another
// tab sends.
bool IsStatusRead(const std::string& c) {
  return c.starts_with("(ReadIOS") || c == "(ReadL1)" || c == "(ReadL2)" || c == "(ReadIS)";
}

class StatusTabTest : public ::testing::Test {
 protected:
  // Must run before anything else in a test, because Box, Port and Count use bench and tab.
  void Start(SimModel model) {
    bench = std::make_unique<CSetupBench>(StatusUnit(model));
    ASSERT_TRUE(bench->ToTabs());
    tab = bench->Tab<gui::CSetupStatus>();
    ASSERT_NE(tab, nullptr);
  }
  // The box, not the label that names it (both carry the label's text).
  QWidget* Box(const QString& name) const {
    // The first line edit with that spoken name is returned, or nullptr if none has it.
    for (QLineEdit* box : tab->findChildren<QLineEdit*>())
      if (SpokenName(box) == name) return box;
    return nullptr;
  }
  // Channel 3, for example, is looked up as "I/O 3 mode".
  QWidget* Port(int channel) const { return Box(QStringLiteral("I/O %1 mode").arg(channel)); }
  // Counts every received command that begins with the given text, so "(ReadIOS" would match all
  // eight port reads.
  int Count(const std::string& command) const { return static_cast<int>(bench->ReceivedStarting(command).size()); }

  std::unique_ptr<CSetupBench> bench;
  gui::CSetupStatus* tab = nullptr;
};

TEST_F(StatusTabTest, ShowsTheUnitsStateAndReadsItAgainAndAgain) {
  Start(SimModel::kCV3200);
  // Until the tab is selected nothing has been read, so the boxes still hold their starting texts.
  for (int n = 1; n <= 8; ++n) EXPECT_EQ(TextOf(Port(n)), "None") << n;
  EXPECT_EQ(TextOf(Box("Relay1")), "OFF");
  EXPECT_EQ(TextOf(Box("Relay2")), "OFF");
  EXPECT_EQ(TextOf(Box("IR Sensor")), "Disable");

  bench->Select(*tab);
  // Each poll ends with (ReadIS), so two of them mean a first poll has finished and a second has
  // reached its last read.
  ASSERT_TRUE(WaitFor([&] { return Count("(ReadIS)") >= 2; }));
  for (int n = 1; n <= 8; ++n) {
    EXPECT_EQ(TextOf(Port(n)), kPortTexts[n - 1]) << n;
    EXPECT_TRUE(Port(n)->isVisible() && Port(n)->isEnabled()) << n;
  }
  EXPECT_EQ(TextOf(Box("Relay1")), "ON");
  EXPECT_EQ(TextOf(Box("Relay2")), "OFF");
  EXPECT_EQ(TextOf(Box("IR Sensor")), "Active");
  // Cycle after cycle, each starting at I/O 1 as soon as the last ended.
  std::vector<std::string> reads;
  for (const auto& c : bench->Received())
    if (IsStatusRead(c)) reads.push_back(c);
  // The 22 commands that two back-to-back polls must produce.
  std::vector<std::string> twice = OneCycle();
  for (const auto& c : OneCycle()) twice.push_back(c);
  ASSERT_GE(reads.size(), twice.size());
  // The poll may already have gone further, so only the first 22 reads are compared.
  reads.resize(twice.size());
  EXPECT_EQ(reads, twice);

  // The boxes follow the unit; a relay is on for any number but 0, read from leading digits.
  struct Relay {
    const char* reply;
    const char* shown;
  };
  // The cases trace the parse: "x1" has no leading digit and shows OFF, "12abc" gives 12 and shows
  // ON, "" shows OFF, and " 3" gives 3 and shows ON.
  for (const Relay& r : {Relay{"0", "OFF"}, Relay{"7", "ON"}, Relay{"x1", "OFF"}, Relay{"12abc", "ON"},
                         Relay{"", "OFF"}, Relay{" 3", "ON"}}) {
    // Only the simulated unit changes here, so the box can follow it only through the next poll.
    bench->Server().WithUnit([&](CSimUnit& u) { u.SetRelayState(2, r.reply); });
    EXPECT_TRUE(WaitFor([&] { return TextOf(Box("Relay2")) == r.shown; })) << "'" << r.reply << "'";
  }
  bench->Server().WithUnit([](CSimUnit& u) {
    u.SetIrSensorState("0");
    u.SetPortStatus(3, "Port Mode");
  });
  EXPECT_TRUE(WaitFor([&] { return TextOf(Box("IR Sensor")) == "Disable"; }));
  EXPECT_TRUE(WaitFor([&] { return TextOf(Port(3)) == "Port Mode"; }));
}

TEST_F(StatusTabTest, ACv3100ShowsSixPortsAndOneRelay) {
  Start(SimModel::kCV3100);
  bench->Select(*tab);
  // Waiting for relay 1 to show ON as well means the replies of a first poll have reached the
  // boxes.
  ASSERT_TRUE(WaitFor([&] { return Count("(ReadIS)") >= 1 && TextOf(Box("Relay1")) == "ON"; }));
  for (int n = 1; n <= 6; ++n) {
    EXPECT_TRUE(Port(n)->isVisible()) << n;
    EXPECT_EQ(TextOf(Port(n)), kPortTexts[n - 1]) << n;
  }
  EXPECT_TRUE(Box("Relay1")->isVisible());
  // A CV3100 has six ports and one relay, so the controls for the others stay hidden.
  for (const QString& hidden : {QStringLiteral("I/O 7 mode"), QStringLiteral("I/O 8 mode"), QStringLiteral("Relay2"),
                                QStringLiteral("IR Sensor")}) {
    EXPECT_TRUE(Box(hidden)->isHidden()) << hidden.toStdString();
  }
  for (const char* label : {"I/O 7 : ", "I/O 8 : ", "Relay2 : ", "IR Sensor : "}) {
    // The label must be a single widget, so a second copy that stays visible could not pass
    // unnoticed.
    int found = 0;
    for (QWidget* w : tab->findChildren<QWidget*>()) {
      if (TextOf(w) != label) continue;
      ++found;
      EXPECT_TRUE(w->isHidden()) << label;
    }
    EXPECT_EQ(found, 1) << label;
  }
  // Read all the same.
  EXPECT_GE(Count("(ReadIOS[8])"), 1);
  // The hidden ports and relay 2 are still polled; only what is shown differs.
  EXPECT_GE(Count("(ReadL2)"), 1);
}

TEST_F(StatusTabTest, LeavingTheTabEndsThePolling) {
  Start(SimModel::kCV3200);
  // The IR tab is fetched before the status tab is selected, so that it can be switched to
  // afterwards.
  auto& ir = *bench->Tab<gui::CSetupIrTx>();
  bench->Select(*tab);
  ASSERT_TRUE(WaitFor([&] { return Count("(ReadIS)") >= 2; }));

  // Clearing here lets the checks below see only what is sent after the tab is left.
  bench->ClearReceived();
  bench->Select(ir);
  // The IR sensor's reply still on its way when the user turned away.
  static const char kReply[] = "1";
  // Posts an IR sensor reply straight to the status tab's window once it is no longer shown, as if
  // the reply were late.
  bench->Harness().Loop().Post(tab->Window(), UM_IS_VALUE, 0, static_cast<LParam>(PassReplyText(kReply)));
  // The IR tab enables ALL Set once its own read is done; that read must not be held up by the
  // late reply.
  ASSERT_TRUE(WaitFor([&] { return Named(ir, "ALL Set")->isEnabled(); }));
  ASSERT_TRUE(Click(Named(ir, "I/O 1 Set")));
  ASSERT_TRUE(WaitFor([&] { return !bench->ReceivedStarting("(SaveIRO[1]").empty(); }));

  const auto received = bench->Received();
  const auto firstRead = std::find(received.begin(), received.end(), "(ReadIRO[1])");
  ASSERT_NE(firstRead, received.end());
  // From the IR tab's first read onward, no status command may follow.
  EXPECT_TRUE(std::none_of(firstRead, received.end(), IsStatusRead));
  // The IR tab reads each of its eight channels once.
  EXPECT_EQ(bench->ReceivedStarting("(ReadIRO").size(), 8u);
}

TEST_F(StatusTabTest, ALostUnitLeavesTheLastTexts) {
  Start(SimModel::kCV3200);
  bench->Select(*tab);
  ASSERT_TRUE(WaitFor([&] { return TextOf(Box("IR Sensor")) == "Active"; }));
  // Stopping the simulated server takes the unit away while the poll is running.
  bench->Server().Stop();
  const QString lost = QString::fromUtf8(kStatusDisconnected.data(), static_cast<int>(kStatusDisconnected.size()));
  ASSERT_TRUE(WaitFor([&] { return bench->Frame().StatusText() == lost; }));
  // Losing the unit leaves the last texts read in place; nothing is reset.
  for (int n = 1; n <= 8; ++n) EXPECT_EQ(TextOf(Port(n)), kPortTexts[n - 1]) << n;
  EXPECT_EQ(TextOf(Box("Relay1")), "ON");
  EXPECT_EQ(TextOf(Box("IR Sensor")), "Active");
}

}  // namespace
}  // namespace cv::test
