// The download start when the run begins right after a read's reply: page 2's reads are still
// going when the user presses Next (Next is enabled as soon as an image arrives while connected),
// so the reply flag of the last read is still set. "S" must still wait for the boot loader's own
// "OKAY" to "(DownFW)".
#include "engine_fw/EngineFixture.h"

namespace cv::test {
namespace {

class DownloadStart : public FirmwareEngineTest {
 protected:
  // Page 2 appears and its reads begin; the run starts just after the unit-name reply arrived
  // and before the tick that would take it.
  void StartRunInsideTheReads() {
    serial.presentPorts.insert(kPorts[1]);
    page1Id = AddPage(page1, UM_REG_DOWNLOAD_PAGE1);
    ASSERT_TRUE(ReachKeepAlive());
    frame.pageIndex = 1;
    const std::size_t from = heard.size();
    page2Id = AddPage(page2, UM_REG_DOWNLOAD_PAGE2);
    ASSERT_TRUE(AdvanceUntil([&] {
      const auto asked = TimesOf("(ReadUN)", from);
      return !asked.empty() && lastDeliveryMs > asked[0];
    }));
    ASSERT_EQ(engine.ConversationState(), CFirmwareEngine::kWaitUnitName);
    LoadImage(Pattern(300), "2.03", "2020-01-31");
    ASSERT_TRUE(frame.NextEnabled());
    runFrom = heard.size();
    StartRun();
  }

  std::size_t runFrom = 0;
};

TEST_F(DownloadStart, NoStartSignalWithoutTheBootLoadersOkay) {
  unit.unanswered.insert("(DownFW)");
  StartRunInsideTheReads();
  // Twenty ticks of timer 2 without "OKAY" lose the link; "S" never goes out.
  ASSERT_TRUE(AdvanceUntil([&] { return frame.Status() == "Disconnected!!! Check the Cable Connection"; }, 3000));
  EXPECT_EQ(TimesOf("(DownFW)", runFrom).size(), 1u);
  EXPECT_TRUE(TimesOf("S", runFrom).empty()) << "\"S\" went out without \"OKAY\"";
  EXPECT_FALSE(Timer(CFirmwareEngine::kDownloadTimer));
}

TEST_F(DownloadStart, TheStartSignalFollowsALateOkay) {
  unit.unanswered.insert("(DownFW)");
  StartRunInsideTheReads();
  ASSERT_TRUE(AdvanceUntil([&] { return !TimesOf("(DownFW)", runFrom).empty(); }));
  loop.Advance(5 * 50);
  EXPECT_TRUE(TimesOf("S", runFrom).empty());
  Deliver("(OKAY)");
  const std::uint64_t okayAt = loop.Now();
  unit.unanswered.clear();
  ASSERT_TRUE(AdvanceUntil([&] { return !TimesOf("S", runFrom).empty(); }, 200));
  EXPECT_GT(TimesOf("S", runFrom)[0], okayAt);
}

}  // namespace
}  // namespace cv::test
