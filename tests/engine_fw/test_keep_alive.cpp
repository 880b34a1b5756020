// The firmware engine's keep-alive state while the wizard waits on page 1 or 2: a unit falling
// silent is lost after 20 ticks with both pages told, and an application that answers in place
// of the boot loader is sent back to it.
#include "engine_fw/EngineFixture.h"

namespace cv::test {
namespace {

using ::testing::ElementsAre;

struct SilenceCase {
  const char* name;
  int page;  // the wizard page shown: 0 the connection page, 1 the file page
  bool tcp;
};
void PrintTo(const SilenceCase& c, std::ostream* os) { *os << c.name; }

class KeepAliveSilence : public FirmwareEngineTest,
                         public ::testing::WithParamInterface<SilenceCase> {};

// Unanswered probes go out every 10 ticks; the 21st tick after the last answer loses the link:
// "Disconnected!!!", Next disabled, the lost-unit notice to every page that has announced
// itself, and the scan again.
TEST_P(KeepAliveSilence, SilentUnitIsLostWithEveryPageTold) {
  const SilenceCase c = GetParam();
  const std::string probe = c.tcp ? "(OpenIP)" : "(OpenUB)";
  if (c.tcp) {
    ConnectTcp();
  } else {
    serial.presentPorts.insert(kPorts[0]);
    page1Id = AddPage(page1, UM_REG_DOWNLOAD_PAGE1);
  }
  ASSERT_TRUE(ReachKeepAlive());
  if (c.page == 1) {
    frame.pageIndex = 1;
    page2Id = AddPage(page2, UM_REG_DOWNLOAD_PAGE2);
    ASSERT_TRUE(ReachKeepAlive());
    LoadImage(Pattern(100), "2.03", "2020-01-31");
  }
  ASSERT_TRUE(frame.NextEnabled());

  // The next probe is still answered; the unit falls silent after it.
  const auto answered = TimesOf(probe).size();
  ASSERT_TRUE(AdvanceUntil([&] { return TimesOf(probe).size() > answered; }, 2000));
  unit.unanswered.insert(probe);
  const std::uint64_t lastAnswered = TimesOf(probe).back();
  const std::uint64_t tick = Period(CFirmwareEngine::kConversationTimer);
  const auto from = heard.size();
  ASSERT_TRUE(AdvanceUntil([&] { return TimesOf(probe, from).size() == 2; }, 3000));
  const auto probes = TimesOf(probe, from);
  // The answer is taken on the tick after its probe; ten ticks later the first unanswered probe
  // goes out, ten more the second, and the tick after it is the 21st without an answer.
  EXPECT_EQ(probes[0] - lastAnswered, 11 * tick);
  EXPECT_EQ(probes[1] - probes[0], 10 * tick);
  EXPECT_EQ(heard.size() - from, 2u);
  loop.Advance(probes[1] + tick - 1 - loop.Now());
  EXPECT_EQ(engine.ConversationState(), CFirmwareEngine::kKeepAlive);
  EXPECT_TRUE(frame.NextEnabled());
  loop.Advance(1);
  EXPECT_EQ(frame.Status(), "Disconnected!!! Check the Cable Connection");
  EXPECT_FALSE(frame.NextEnabled());
  EXPECT_FALSE(engine.Connected());
  EXPECT_FALSE(serial.isOpen);
  EXPECT_FALSE(tcp.IsOpen());
  EXPECT_EQ(engine.ConversationState(), CFirmwareEngine::kScan);
  loop.RunPending();
  EXPECT_EQ(page1.Of(UM_LINK_LOST).size(), 1u);
  EXPECT_EQ(page2.Of(UM_LINK_LOST).size(), c.page == 1 ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Pages, KeepAliveSilence,
                         ::testing::Values(SilenceCase{"UsbOnPage1", 0, false},
                                           SilenceCase{"UsbOnPage2", 1, false},
                                           SilenceCase{"TcpOnPage2", 1, true}),
                         [](const auto& p) { return std::string(p.param.name); });

// The unit closing the TCP/IP connection: nothing more is carried, the keep-alive notices the
// silence and loses the link.
TEST_F(FirmwareEngineTest, UnitClosingTheConnectionIsLostByTheKeepAlive) {
  ConnectTcp();
  ASSERT_TRUE(ReachKeepAlive());
  tcp.PeerClose();
  ASSERT_TRUE(AdvanceUntil([&] { return engine.ConversationState() == CFirmwareEngine::kScan; }, 3000));
  EXPECT_EQ(frame.Status(), "Disconnected!!! Check the Cable Connection");
  loop.RunPending();
  EXPECT_EQ(page1.Of(UM_LINK_LOST).size(), 1u);
  EXPECT_FALSE(tcp.IsOpen());
}

// An application identity while idle (the unit was restarted into its application): it is told
// to jump to its boot loader again and found there.
TEST_F(FirmwareEngineTest, ApplicationIdentityWhileIdleSendsItBackToTheBootLoader) {
  serial.presentPorts.insert(kPorts[0]);
  page1Id = AddPage(page1, UM_REG_DOWNLOAD_PAGE1);
  ASSERT_TRUE(ReachKeepAlive());
  const auto before = unit.commands.size();
  unit.inBootLoader = false;
  ASSERT_TRUE(AdvanceUntil([&] { return frame.Status().rfind("Rebooting", 0) == 0; }, 2000));
  EXPECT_THAT(std::vector<std::string>(unit.commands.begin() + static_cast<long>(before),
                                       unit.commands.end()),
              ElementsAre("(OpenUB)", "(JumpBP)"));
  EXPECT_NE(std::find(frame.statusTexts.begin(), frame.statusTexts.end(),
                      "Connected to Corvane unit!!!"),
            frame.statusTexts.end());
  EXPECT_FALSE(serial.isOpen);
  ASSERT_TRUE(ReachKeepAlive());
  EXPECT_EQ(frame.Status(), "Connected Successfully!!!");
  EXPECT_TRUE(unit.inBootLoader);
}

}  // namespace
}  // namespace cv::test
