// Every completed reply frame is a notification of its own, with the text of its own frame,
// whatever receive chunk it arrived in: two frames in one chunk reach the page as two
// notifications even though the second was collected before the page handled the first.
#include <cstdio>

#include "engine_setup/SetupFixture.h"

namespace cv::test {
namespace {

class ReplyFrames : public SetupEngineTest, public ::testing::WithParamInterface<int> {
 protected:
  void Connect(int linkType) {
    if (linkType != kLinkTcpIp) {
      ConnectSerial();
      return;
    }
    Request(UM_SET_LINK_TYPE, kLinkTcpIp);
    tcp.Connect("127.0.0.1", 5000);
    tcp.FinishConnect(true);
    loop.RunPending();
    ASSERT_GT(TickUntil([&] { return engine.State() == CSetupEngine::kStateIdle; }), 0);
  }
};

TEST_P(ReplyFrames, TwoStatusAnswersInOneChunkAreTwoNotificationsEachWithItsText) {
  CRecordingWindow sensorTab;
  Register(sensorTab, UM_REG_SENSOR_TAB);
  Connect(GetParam());
  // Every status read is answered by two frames written at once: "(01)(02)", "(03)(04)" ...
  int answered = 0;
  unit.overrideAnswer = [&](const std::string& cmd) -> std::optional<std::string> {
    if (cmd != "(ReadSSS)") return std::nullopt;
    char frames[32];
    std::snprintf(frames, sizeof frames, "(%02d)(%02d)", 2 * answered + 1, 2 * answered + 2);
    ++answered;
    return std::string(frames);
  };
  Request(UM_TAB_SELECTED, 5);
  ASSERT_GT(TickUntil([&] { return sensorTab.Of(UM_SENSOR_STATUS).size() >= 6; }), 0);

  std::vector<std::string> texts;
  for (const auto& e : sensorTab.Of(UM_SENSOR_STATUS)) texts.push_back(e.text);
  texts.resize(6);
  EXPECT_EQ(texts, (std::vector<std::string>{"01", "02", "03", "04", "05", "06"}));
}

INSTANTIATE_TEST_SUITE_P(Links, ReplyFrames, ::testing::Values(kLinkUsb, kLinkTcpIp),
                         [](const auto& p) { return p.param == kLinkTcpIp ? "Tcp" : "Serial"; });

// Texts in lParam (the Status tab's values) are their own frame's too.
TEST_F(SetupEngineTest, StatusTabTextsOfOneChunkStayApart) {
  CRecordingWindow statusTab;
  Register(statusTab, UM_REG_STATUS_TAB);
  ConnectSerial();
  // IOS[1] is answered by two frames in one write: each notification keeps its own text.
  unit.overrideAnswer = [](const std::string& cmd) -> std::optional<std::string> {
    if (cmd == "(ReadIOS[1])") return std::string("(IR)(RS)");
    return std::nullopt;
  };
  Request(UM_TAB_SELECTED, 6);
  ASSERT_GT(TickUntil([&] { return !statusTab.Of(UM_IS_VALUE).empty(); }), 0);
  const auto ios = statusTab.Of(UM_IOS_VALUE);
  ASSERT_GE(ios.size(), 2u);
  EXPECT_EQ(ios[0].wParam, 0u);
  EXPECT_EQ(ios[0].text, "IR");
  EXPECT_EQ(ios[1].wParam, 0u);
  EXPECT_EQ(ios[1].text, "RS");
}

}  // namespace
}  // namespace cv::test
