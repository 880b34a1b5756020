/*
 * Holds one reply rule per command code in a table indexed by code, and turns a completed reply
 * into a ReplyOutcome. InterpretReply looks up the code's rule and decides from the rule's kind
 * whether the content is accepted. Only for an accepted reply does it copy the rule's flag,
 * message and page and build both parameters through ParamValue. Acknowledgement codes are checked
 * against the word AcknowledgementWord picks, so that switch and the table must agree on which
 * codes are acknowledgements.
 */
#include "protocol/ReplyCatalogue.h"

#include <array>

#include "msg/Messages.h"
#include "protocol/Catalogue.h"
#include "protocol/CommandTable.h"

namespace cv {
namespace {

using K = ReplyKind;
using P = ReplyParam;
using S = PageSlot;

// Text rules set the reply flag and by default pass the text pointer as wParam and 0 as lParam;
// the status-tab rows override both.
constexpr ReplyRule Text(unsigned message, S page, P w = P::kText, P l = P::kZero) {
  return {K::kText, ReplyFlag::kReply, message, page, w, l};
}
constexpr ReplyRule Decimal(unsigned message, S page, P w, P l = P::kZero) {
  return {K::kDecimal, ReplyFlag::kReply, message, page, w, l};
}
// With no arguments the message is 0, so the reply is checked and sets the flag but posts nothing.
constexpr ReplyRule Ack(unsigned message = 0, S page = S::kUnitPage, P w = P::kZero) {
  return {K::kAcknowledge, ReplyFlag::kReply, message, page, w, P::kZero};
}

// The row's position, not the comment in it, is its command code; the array size makes the
// compiler refuse extra rows, and missing trailing rows would stay default, that is kIgnored.
constexpr std::array<ReplyRule, kCommandCount + 1> kRules = {{
    /* 0 OpenUB  */ {K::kIdentity, ReplyFlag::kIdentity, 0, S::kUnitPage, P::kZero, P::kZero},
    /* 1 ReadDN  */ Text(UM_DEVICE_NAME, S::kUnitPage),
    /* 2 ReadUN  */ Text(UM_UNIT_NAME, S::kUnitPage),
    /* 3 ReadBV  */ Text(UM_BOOTLOADER_VERSION, S::kUnitPage),
    /* 4 ReadAV  */ Text(UM_FIRMWARE_VERSION, S::kUnitPage),
    /* 5 ReadRD  */ Text(UM_RELEASE_DATE, S::kUnitPage),
    /* 6 GETRTC  */ Text(UM_CLOCK_VALUE, S::kUnitPage),
    /* 7 DownFW  */ Ack(),
    /* 8 JumpAP  */ Ack(),
    /* 9 SaveAV  */ Ack(),
    /* 10 SaveRD */ Ack(),
    /* 11 JumpBP */ Ack(),
    /* 12 ReadMC */ Text(UM_MC_VALUE, S::kTcpIpTab),
    /* 13 ReadIP */ Text(UM_IP_VALUE, S::kTcpIpTab),
    /* 14 ReadSM */ Text(UM_SM_VALUE, S::kTcpIpTab),
    /* 15 ReadDG */ Text(UM_DG_VALUE, S::kTcpIpTab),
    /* 16 ReadPT */ Text(UM_PT_VALUE, S::kTcpIpTab),
    /* 17 SaveMC */ Ack(UM_MC_SAVED, S::kTcpIpTab),
    /* 18 SaveIP */ Ack(UM_IP_SAVED, S::kTcpIpTab),
    /* 19 SaveSM */ Ack(UM_SM_SAVED, S::kTcpIpTab),
    /* 20 SaveDG */ Ack(UM_DG_SAVED, S::kTcpIpTab),
    /* 21 SavePT */ Ack(UM_PT_SAVED, S::kTcpIpTab),
    /* 22 AppNET */ Ack(),
    /* 23 SaveUN */ Ack(),
    /* 24 ReadFP */ Text(UM_FPGA_VERSION, S::kUnitPage),
    /* 25 ReadRC */ Decimal(UM_RC_VALUE, S::kRs232Tab, P::kValue),
    /* 26 ReadR1 */ Decimal(UM_R1_VALUE, S::kRs232Tab, P::kValue),
    /* 27 ReadR2 */ Decimal(UM_R2_VALUE, S::kRs232Tab, P::kValue),
    /* 28 ReadR3 */ Decimal(UM_R3_VALUE, S::kRs232Tab, P::kValue),
    /* 29 ReadR4 */ Decimal(UM_R4_VALUE, S::kRs232Tab, P::kValue),
    /* 30 ReadR5 */ Decimal(UM_R5_VALUE, S::kRs232Tab, P::kValue),
    /* 31 ReadIC */ Decimal(UM_IC_VALUE, S::kRs232Tab, P::kValue),
    /* 32 SaveRC */ Ack(),
    /* 33 SaveR1 */ Ack(UM_R1_SAVED, S::kRs232Tab),
    /* 34 SaveR2 */ Ack(UM_R2_SAVED, S::kRs232Tab),
    /* 35 SaveR3 */ Ack(UM_R3_SAVED, S::kRs232Tab),
    /* 36 SaveR4 */ Ack(UM_R4_SAVED, S::kRs232Tab),
    /* 37 SaveR5 */ Ack(UM_R5_SAVED, S::kRs232Tab),
    /* 38 AppMRP */ Ack(),
    /* 39 SaveIC */ Ack(),
    /* 40 ReadIRO */ Decimal(UM_IRO_VALUE, S::kIrTab, P::kChannel, P::kValue),
    /* 41 SaveIRO */ Ack(UM_IRO_SAVED, S::kIrTab, P::kChannel),
    /* 42 ReadTRO */ Decimal(UM_TRO_VALUE, S::kTriggerTab, P::kChannel, P::kValue),
    /* 43 SaveTRO */ Ack(UM_TRO_SAVED, S::kTriggerTab, P::kChannel),
    /* 44 ReadRSO */ Decimal(UM_RSO_VALUE, S::kRstxTab, P::kChannel, P::kValue),
    /* 45 SaveRSO */ Ack(UM_RSO_SAVED, S::kRstxTab, P::kChannel),
    /* 46 ReadASV */ Decimal(UM_ASV_VALUE, S::kSensorTab, P::kChannel, P::kValue),
    /* 47 SaveASV */ Ack(),
    /* 48 ReadASA */ Decimal(UM_ASA_VALUE, S::kSensorTab, P::kChannel, P::kValue),
    /* 49 SaveASA */ Ack(),
    /* 50 ReadTSM */ Decimal(UM_TSM_VALUE, S::kSensorTab, P::kChannel, P::kValue),
    /* 51 SaveTSM */ Ack(),
    /* 52 ReadSSM */ Decimal(UM_SSM_VALUE, S::kSensorTab, P::kChannel, P::kValue),
    /* 53 SaveSSM */ Ack(UM_SSM_SAVED, S::kSensorTab, P::kChannel),
    // The status reply drives the sensor poll through the identity flag, like a probe answer.
    /* 54 ReadSSS */ {K::kText, ReplyFlag::kIdentity, UM_SENSOR_STATUS, S::kSensorTab, P::kText,
                      P::kZero},
    /* 55 ReadSSS */ Text(UM_SENSOR_STATUS, S::kSensorTab),
    /* 56 ReadIOS */ Text(UM_IOS_VALUE, S::kStatusTab, P::kChannel, P::kText),
    /* 57 ReadL1  */ Text(UM_L1_VALUE, S::kStatusTab, P::kZero, P::kText),
    /* 58 ReadL2  */ Text(UM_L2_VALUE, S::kStatusTab, P::kOne, P::kText),
    /* 59 ReadIS  */ Text(UM_IS_VALUE, S::kStatusTab, P::kZero, P::kText),
    /* 60 clock setting */ Ack(),
}};

// Returns one parameter as an integer wide enough for a pointer, so a text can travel in the same
// WParam or LParam slot as a channel or value. For ReadIRO (code 40) on channel index 2, wParam is
// 2 and lParam is the parsed reply value.
std::intptr_t ParamValue(ReplyParam param, const char* text, int channelIndex,
                         std::int32_t value) {
  switch (param) {
    case P::kZero: return 0;
    case P::kOne: return 1;
    case P::kText: return static_cast<std::intptr_t>(PassReplyText(text));
    case P::kChannel: return channelIndex;
    case P::kValue: return value;
  }
  return 0;
}

}  // namespace

const ReplyRule& ReplyRuleFor(int code) {
  // A static default rule gives a valid reference for codes such as -1 or kCommandCount + 1, and
  // its kIgnored kind makes InterpretReply refuse them.
  static constexpr ReplyRule kNone{};
  return code >= 0 && code <= kCommandCount ? kRules[static_cast<std::size_t>(code)] : kNone;
}

std::string_view AcknowledgementWord(int code) {
  switch (code) {
    case kDownFW: case kSaveAV: case kSaveRD:
      return "OKAY";
    case kClockSetting:
      return "Done";
    default:
      // Any other acknowledgement row expects "DONE"; text, decimal, identity and ignored codes
      // get an empty word.
      return ReplyRuleFor(code).kind == K::kAcknowledge ? "DONE" : "";
  }
}

ReplyOutcome InterpretReply(int code, const char* text, int channelIndex) {
  const ReplyRule& rule = ReplyRuleFor(code);
  // A null text counts as empty content.
  const std::string_view content = text ? std::string_view(text) : std::string_view();
  bool accepted = false;
  switch (rule.kind) {
    case K::kIgnored: break;
    case K::kIdentity:
      // The identity must equal one of the two words exactly, with no trimming or case folding.
      accepted = content == kBootLoaderIdentity || content == kApplicationIdentity;
      break;
    case K::kText:
    case K::kDecimal: accepted = true; break;
    case K::kAcknowledge: accepted = content == AcknowledgementWord(code); break;
  }
  ReplyOutcome out;
  // A refused reply returns the default outcome: not accepted, no flag, message 0.
  if (!accepted) return out;
  out.accepted = true;
  out.flag = rule.flag;
  out.message = rule.message;
  out.page = rule.page;
  // Only decimal rules parse the content; for other kinds a kValue parameter gets 0.
  const std::int32_t value = rule.kind == K::kDecimal ? ParseDecimal(content) : 0;
  out.wParam = static_cast<WParam>(ParamValue(rule.wParam, text, channelIndex, value));
  out.lParam = static_cast<LParam>(ParamValue(rule.lParam, text, channelIndex, value));
  return out;
}

}  // namespace cv
