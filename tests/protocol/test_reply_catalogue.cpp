// What each command code makes of a completed reply.
#include <gtest/gtest.h>

#include <string>

#include "msg/Messages.h"
#include "protocol/CommandTable.h"
#include "protocol/ReplyCatalogue.h"

namespace cv {
namespace {

TEST(ReplyCatalogue, AcknowledgementWordsAreExactPerCode) {
  const struct {
    int code;
    const char* reply;
    bool accepted;
  } cases[] = {
      {kDownFW, "OKAY", true},   {kDownFW, "DONE", false},   {kSaveAV, "OKAY", true},
      {kSaveRD, "OKAY", true},   {kSaveRD, "okay", false},   {kJumpAP, "DONE", true},
      {kJumpBP, "DONE", true},   {kJumpBP, "OKAY", false},   {kSaveIP, "DONE", true},
      {kSaveIP, "OKAY", false},  {kSaveUN, "DONE", true},    {kSaveUN, "done", false},
      {kSaveUN, "Done", false},  {kAppNET, "DONE", true},    {kAppMRP, "DONE", true},
      {kSaveRC, "DONE ", false}, {kSaveSSM, "DONE", true},   {kClockSetting, "Done", true},
      {kClockSetting, "DONE", false}, {kClockSetting, "done", false},
      {kOpenUB, "TOLBARUK", true}, {kOpenUB, "MIRSADELF", true}, {kOpenUB, "tolbaruk", false},
      {kOpenUB, "DONE", false},  {kOpenUB, "", false},
      {-1, "DONE", false},       {61, "DONE", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(InterpretReply(c.code, c.reply, 0).accepted, c.accepted)
        << "code " << c.code << " reply " << c.reply;
  }
}

TEST(ReplyCatalogue, FlagMessagePageAndParameters) {
  const char* text = "17";
  constexpr auto kText = -1;  // stands for "the reply text pointer"
  const struct {
    int code;
    ReplyFlag flag;
    unsigned message;
    PageSlot page;
    long long w, l;
  } cases[] = {
      {kOpenUB, ReplyFlag::kIdentity, 0, PageSlot::kUnitPage, 0, 0},
      {kReadDN, ReplyFlag::kReply, UM_DEVICE_NAME, PageSlot::kUnitPage, kText, 0},
      {kGetRtc, ReplyFlag::kReply, UM_CLOCK_VALUE, PageSlot::kUnitPage, kText, 0},
      {kReadFP, ReplyFlag::kReply, UM_FPGA_VERSION, PageSlot::kUnitPage, kText, 0},
      {kReadPT, ReplyFlag::kReply, UM_PT_VALUE, PageSlot::kTcpIpTab, kText, 0},
      {kSavePT, ReplyFlag::kReply, UM_PT_SAVED, PageSlot::kTcpIpTab, 0, 0},
      {kSaveMC, ReplyFlag::kReply, UM_MC_SAVED, PageSlot::kTcpIpTab, 0, 0},
      {kAppNET, ReplyFlag::kReply, 0, PageSlot::kUnitPage, 0, 0},
      {kReadRC, ReplyFlag::kReply, UM_RC_VALUE, PageSlot::kRs232Tab, 17, 0},
      {kReadR5, ReplyFlag::kReply, UM_R5_VALUE, PageSlot::kRs232Tab, 17, 0},
      {kSaveR3, ReplyFlag::kReply, UM_R3_SAVED, PageSlot::kRs232Tab, 0, 0},
      {kSaveRC, ReplyFlag::kReply, 0, PageSlot::kUnitPage, 0, 0},
      {kReadIRO, ReplyFlag::kReply, UM_IRO_VALUE, PageSlot::kIrTab, 5, 17},
      {kSaveTRO, ReplyFlag::kReply, UM_TRO_SAVED, PageSlot::kTriggerTab, 5, 0},
      {kReadRSO, ReplyFlag::kReply, UM_RSO_VALUE, PageSlot::kRstxTab, 5, 17},
      {kReadSSM, ReplyFlag::kReply, UM_SSM_VALUE, PageSlot::kSensorTab, 5, 17},
      {kSaveSSM, ReplyFlag::kReply, UM_SSM_SAVED, PageSlot::kSensorTab, 5, 0},
      {kSaveASV, ReplyFlag::kReply, 0, PageSlot::kUnitPage, 0, 0},
      {kSaveASA, ReplyFlag::kReply, 0, PageSlot::kUnitPage, 0, 0},
      {kSaveTSM, ReplyFlag::kReply, 0, PageSlot::kUnitPage, 0, 0},
      {kReadSSS, ReplyFlag::kIdentity, UM_SENSOR_STATUS, PageSlot::kSensorTab, kText, 0},
      {kReadSSSAck, ReplyFlag::kReply, UM_SENSOR_STATUS, PageSlot::kSensorTab, kText, 0},
      {kReadIOS, ReplyFlag::kReply, UM_IOS_VALUE, PageSlot::kStatusTab, 5, kText},
      {kReadL1, ReplyFlag::kReply, UM_L1_VALUE, PageSlot::kStatusTab, 0, kText},
      {kReadL2, ReplyFlag::kReply, UM_L2_VALUE, PageSlot::kStatusTab, 1, kText},
      {kReadIS, ReplyFlag::kReply, UM_IS_VALUE, PageSlot::kStatusTab, 0, kText},
  };
  const auto expect = [&](long long v) {
    return v == kText ? static_cast<long long>(reinterpret_cast<std::intptr_t>(text)) : v;
  };
  for (const auto& c : cases) {
    const std::string_view word = AcknowledgementWord(c.code);
    const std::string ackOrIdentity(c.code == kOpenUB ? std::string_view("TOLBARUK") : word);
    const char* arg = ackOrIdentity.empty() ? text : ackOrIdentity.c_str();
    const ReplyOutcome out = InterpretReply(c.code, arg, 5);
    ASSERT_TRUE(out.accepted) << c.code;
    EXPECT_EQ(out.flag, c.flag) << c.code;
    EXPECT_EQ(out.message, c.message) << c.code;
    if (c.message != 0) {
      EXPECT_EQ(out.page, c.page) << c.code;
      EXPECT_EQ(static_cast<long long>(static_cast<std::intptr_t>(out.wParam)), expect(c.w))
          << c.code;
      EXPECT_EQ(static_cast<long long>(out.lParam), expect(c.l)) << c.code;
    }
  }
}

TEST(ReplyCatalogue, DecimalRepliesAreConvertedAndNonNumbersGiveZero) {
  auto out = InterpretReply(kReadIRO, "-3", 7);
  EXPECT_EQ(static_cast<int>(out.lParam), -3);
  EXPECT_EQ(out.wParam, 7u);
  out = InterpretReply(kReadIC, "none", 0);
  EXPECT_TRUE(out.accepted);
  EXPECT_EQ(out.wParam, 0u);
  out = InterpretReply(kReadRC, "-1", 0);
  EXPECT_EQ(static_cast<int>(static_cast<std::intptr_t>(out.wParam)), -1);
}

TEST(ReplyCatalogue, TextRepliesPassTheWholeText) {
  const std::string longName(50, 'N');
  const auto out = InterpretReply(kReadDN, longName.c_str(), 0);
  EXPECT_EQ(ReplyText(out.wParam), longName);
}

}  // namespace
}  // namespace cv
