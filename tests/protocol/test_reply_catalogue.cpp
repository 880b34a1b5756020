// What each command code makes of a completed reply.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "msg/Messages.h"
#include "protocol/CommandTable.h"
#include "protocol/ReplyCatalogue.h"

namespace cv {
namespace {

TEST(ReplyCatalogue, AcknowledgementWordsAreExactPerCode) {
  // Acknowledgement words are compared exactly, so case and a trailing space decide the result.
  // Only kClockSetting takes Done, kOpenUB takes either of its two identity words, and -1 and 61,
  // which lie outside the table of codes, accept nothing.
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
  // Acceptance is decided here from the code and the reply text, with channel 0 passed for every
  // case.
  for (const auto& c : cases) {
    EXPECT_EQ(InterpretReply(c.code, c.reply, 0).accepted, c.accepted)
        << "code " << c.code << " reply " << c.reply;
  }
}

// Every code with the reply that the unit gives to it, written out as the unit's words, and what
// the engine makes of it. Acknowledged codes refuse the other acknowledgement words.
TEST(ReplyCatalogue, EveryCodesReplyFlagMessagePageAndParameters) {
  const char* value = "17";  // the content of every value reply below
  constexpr long long kText = -1;  // stands for "the reply text pointer"
  using F = ReplyFlag;
  using P = PageSlot;
  // w and l hold the expected wParam and lParam; kText asks for the reply pointer itself rather
  // than a number.
  const struct Row {
    int code;
    const char* reply;
    F flag;
    unsigned message;
    P page;
    long long w, l;
  } rows[] = {
      {kOpenUB, "TOLBARUK", F::kIdentity, 0, P::kUnitPage, 0, 0},
      {kReadDN, value, F::kReply, UM_DEVICE_NAME, P::kUnitPage, kText, 0},
      {kReadUN, value, F::kReply, UM_UNIT_NAME, P::kUnitPage, kText, 0},
      {kReadBV, value, F::kReply, UM_BOOTLOADER_VERSION, P::kUnitPage, kText, 0},
      {kReadAV, value, F::kReply, UM_FIRMWARE_VERSION, P::kUnitPage, kText, 0},
      {kReadRD, value, F::kReply, UM_RELEASE_DATE, P::kUnitPage, kText, 0},
      {kGetRtc, value, F::kReply, UM_CLOCK_VALUE, P::kUnitPage, kText, 0},
      {kDownFW, "OKAY", F::kReply, 0, P::kUnitPage, 0, 0},
      {kJumpAP, "DONE", F::kReply, 0, P::kUnitPage, 0, 0},
      {kSaveAV, "OKAY", F::kReply, 0, P::kUnitPage, 0, 0},
      {kSaveRD, "OKAY", F::kReply, 0, P::kUnitPage, 0, 0},
      {kJumpBP, "DONE", F::kReply, 0, P::kUnitPage, 0, 0},
      {kReadMC, value, F::kReply, UM_MC_VALUE, P::kTcpIpTab, kText, 0},
      {kReadIP, value, F::kReply, UM_IP_VALUE, P::kTcpIpTab, kText, 0},
      {kReadSM, value, F::kReply, UM_SM_VALUE, P::kTcpIpTab, kText, 0},
      {kReadDG, value, F::kReply, UM_DG_VALUE, P::kTcpIpTab, kText, 0},
      {kReadPT, value, F::kReply, UM_PT_VALUE, P::kTcpIpTab, kText, 0},
      {kSaveMC, "DONE", F::kReply, UM_MC_SAVED, P::kTcpIpTab, 0, 0},
      {kSaveIP, "DONE", F::kReply, UM_IP_SAVED, P::kTcpIpTab, 0, 0},
      {kSaveSM, "DONE", F::kReply, UM_SM_SAVED, P::kTcpIpTab, 0, 0},
      {kSaveDG, "DONE", F::kReply, UM_DG_SAVED, P::kTcpIpTab, 0, 0},
      {kSavePT, "DONE", F::kReply, UM_PT_SAVED, P::kTcpIpTab, 0, 0},
      {kAppNET, "DONE", F::kReply, 0, P::kUnitPage, 0, 0},
      {kSaveUN, "DONE", F::kReply, 0, P::kUnitPage, 0, 0},
      {kReadFP, value, F::kReply, UM_FPGA_VERSION, P::kUnitPage, kText, 0},
      {kReadRC, value, F::kReply, UM_RC_VALUE, P::kRs232Tab, 17, 0},
      {kReadR1, value, F::kReply, UM_R1_VALUE, P::kRs232Tab, 17, 0},
      {kReadR2, value, F::kReply, UM_R2_VALUE, P::kRs232Tab, 17, 0},
      {kReadR3, value, F::kReply, UM_R3_VALUE, P::kRs232Tab, 17, 0},
      {kReadR4, value, F::kReply, UM_R4_VALUE, P::kRs232Tab, 17, 0},
      {kReadR5, value, F::kReply, UM_R5_VALUE, P::kRs232Tab, 17, 0},
      {kReadIC, value, F::kReply, UM_IC_VALUE, P::kRs232Tab, 17, 0},
      {kSaveRC, "DONE", F::kReply, 0, P::kUnitPage, 0, 0},
      {kSaveR1, "DONE", F::kReply, UM_R1_SAVED, P::kRs232Tab, 0, 0},
      {kSaveR2, "DONE", F::kReply, UM_R2_SAVED, P::kRs232Tab, 0, 0},
      {kSaveR3, "DONE", F::kReply, UM_R3_SAVED, P::kRs232Tab, 0, 0},
      {kSaveR4, "DONE", F::kReply, UM_R4_SAVED, P::kRs232Tab, 0, 0},
      {kSaveR5, "DONE", F::kReply, UM_R5_SAVED, P::kRs232Tab, 0, 0},
      {kAppMRP, "DONE", F::kReply, 0, P::kUnitPage, 0, 0},
      {kSaveIC, "DONE", F::kReply, 0, P::kUnitPage, 0, 0},
      {kReadIRO, value, F::kReply, UM_IRO_VALUE, P::kIrTab, 5, 17},
      {kSaveIRO, "DONE", F::kReply, UM_IRO_SAVED, P::kIrTab, 5, 0},
      {kReadTRO, value, F::kReply, UM_TRO_VALUE, P::kTriggerTab, 5, 17},
      {kSaveTRO, "DONE", F::kReply, UM_TRO_SAVED, P::kTriggerTab, 5, 0},
      {kReadRSO, value, F::kReply, UM_RSO_VALUE, P::kRstxTab, 5, 17},
      {kSaveRSO, "DONE", F::kReply, UM_RSO_SAVED, P::kRstxTab, 5, 0},
      {kReadASV, value, F::kReply, UM_ASV_VALUE, P::kSensorTab, 5, 17},
      {kSaveASV, "DONE", F::kReply, 0, P::kUnitPage, 0, 0},
      {kReadASA, value, F::kReply, UM_ASA_VALUE, P::kSensorTab, 5, 17},
      {kSaveASA, "DONE", F::kReply, 0, P::kUnitPage, 0, 0},
      {kReadTSM, value, F::kReply, UM_TSM_VALUE, P::kSensorTab, 5, 17},
      {kSaveTSM, "DONE", F::kReply, 0, P::kUnitPage, 0, 0},
      {kReadSSM, value, F::kReply, UM_SSM_VALUE, P::kSensorTab, 5, 17},
      {kSaveSSM, "DONE", F::kReply, UM_SSM_SAVED, P::kSensorTab, 5, 0},
      {kReadSSS, value, F::kIdentity, UM_SENSOR_STATUS, P::kSensorTab, kText, 0},
      {kReadSSSAck, value, F::kReply, UM_SENSOR_STATUS, P::kSensorTab, kText, 0},
      {kReadIOS, value, F::kReply, UM_IOS_VALUE, P::kStatusTab, 5, kText},
      {kReadL1, value, F::kReply, UM_L1_VALUE, P::kStatusTab, 0, kText},
      {kReadL2, value, F::kReply, UM_L2_VALUE, P::kStatusTab, 1, kText},
      {kReadIS, value, F::kReply, UM_IS_VALUE, P::kStatusTab, 0, kText},
      {kClockSetting, "Done", F::kReply, 0, P::kUnitPage, 0, 0},
  };
  const char* const kWords[] = {"DONE", "OKAY", "Done"};
  std::vector<int> codes;
  for (const Row& r : rows) {
    // SCOPED_TRACE tags every failure below with the row's code and reply, since the loop gives no
    // other way to tell the rows apart.
    SCOPED_TRACE(testing::Message() << "code " << r.code << " reply " << r.reply);
    codes.push_back(r.code);
    // Turns kText into the address of this row's reply string, since text replies carry the
    // caller's own pointer.
    const auto expect = [&](long long v) {
      return v == kText ? static_cast<long long>(reinterpret_cast<std::intptr_t>(r.reply)) : v;
    };
    // Every row is interpreted with channel 5, so a 5 in the table marks codes whose wParam echoes
    // the channel. IRO, TRO, RSO and the sensor reads put the decimal 17 in lParam, and IOS puts
    // the text there. The RS-232 reads put 17 in wParam, while L1 and L2 give the fixed values 0
    // and 1.
    const ReplyOutcome out = InterpretReply(r.code, r.reply, 5);
    ASSERT_TRUE(out.accepted);
    // The flag is checked on every row: kReadSSS, like kOpenUB, yields kIdentity, while
    // kReadSSSAck yields kReply.
    EXPECT_EQ(out.flag, r.flag);
    EXPECT_EQ(out.message, r.message);
    // Codes that post no message are checked only for acceptance and flag, so their page and
    // parameters are left open.
    if (r.message != 0) {
      EXPECT_EQ(out.page, r.page);
      EXPECT_EQ(static_cast<long long>(static_cast<std::intptr_t>(out.wParam)), expect(r.w));
      EXPECT_EQ(static_cast<long long>(out.lParam), expect(r.l));
    }
    // Value rows share one pointer, so this pointer comparison picks them out; they have no
    // acknowledgement word to test against the others.
    if (r.reply == value) continue;
    // Every other row must refuse each of DONE, OKAY and Done except its own reply, so kOpenUB
    // refuses all three.
    for (const char* other : kWords) {
      if (std::string_view(other) != r.reply) {
        EXPECT_FALSE(InterpretReply(r.code, other, 5).accepted) << other;
      }
    }
  }
  // One row per code, every code.
  std::vector<int> all(kCommandCount + 1);
  // With 61 rows, matching 0..kCommandCount in order puts kCommandCount at 60 and demands exactly
  // one row per code, with no gap, duplicate or reordering; a new code fails here until it gets a
  // row.
  for (int c = 0; c <= kCommandCount; ++c) all[static_cast<std::size_t>(c)] = c;
  EXPECT_EQ(codes, all);
}

TEST(ReplyCatalogue, DecimalRepliesAreConvertedAndNonNumbersGiveZero) {
  // A channel read keeps the channel, 7, in wParam and the signed value, -3, in lParam.
  auto out = InterpretReply(kReadIRO, "-3", 7);
  EXPECT_EQ(static_cast<int>(out.lParam), -3);
  EXPECT_EQ(out.wParam, 7u);
  // A non-number is still accepted and gives 0.
  out = InterpretReply(kReadIC, "none", 0);
  EXPECT_TRUE(out.accepted);
  EXPECT_EQ(out.wParam, 0u);
  out = InterpretReply(kReadRC, "-1", 0);
  // The RS-232 value -1 travels in wParam and is recovered by casting through intptr_t to int.
  EXPECT_EQ(static_cast<int>(static_cast<std::intptr_t>(out.wParam)), -1);
}

TEST(ReplyCatalogue, TextRepliesPassTheWholeText) {
  const std::string longName(50, 'N');
  // ReplyText turns wParam back into the reply text, and all 50 characters come through.
  const auto out = InterpretReply(kReadDN, longName.c_str(), 0);
  EXPECT_EQ(ReplyText(out.wParam), longName);
}

}  // namespace
}  // namespace cv
