#pragma once
// What the setup engine does with a completed reply, per command code: which content it accepts,
// which flag the reply sets, and which notification goes to which registered page with which
// parameters.
#include <cstdint>
#include <string_view>

#include "msg/Message.h"

namespace cv {

// The windows a setup engine keeps, one per registration message.
enum class PageSlot : int {
  kUnitPage, kTabHost, kTcpDialog, kTcpIpTab, kRs232Tab, kIrTab, kRstxTab, kSensorTab,
  kStatusTab, kTriggerTab,
  kCount,
};
inline constexpr int kPageSlotCount = static_cast<int>(PageSlot::kCount);

enum class ReplyKind {
  kIgnored,      // no rule: nothing is accepted
  kIdentity,     // either identity word, exactly
  kText,         // any content
  kDecimal,      // any content, converted to a number
  kAcknowledge,  // exactly the code's acknowledgement word
};

// Which engine flag an accepted reply sets.
enum class ReplyFlag { kNone, kReply, kIdentity };

// How a notification parameter is built.
enum class ReplyParam {
  kZero,
  kOne,
  kText,     // pointer to the reply text
  kChannel,  // the engine's channel index (n - 1)
  kValue,    // the decimal value of the reply
};

struct ReplyRule {
  ReplyKind kind = ReplyKind::kIgnored;
  ReplyFlag flag = ReplyFlag::kNone;
  unsigned message = 0;  // 0: no notification
  PageSlot page = PageSlot::kUnitPage;
  ReplyParam wParam = ReplyParam::kZero;
  ReplyParam lParam = ReplyParam::kZero;
};

// The rule of a command code 0..60; codes outside have kIgnored.
const ReplyRule& ReplyRuleFor(int code);

// The exact word that acknowledges a code ("OKAY", "DONE", "Done"); empty for codes answered
// otherwise.
std::string_view AcknowledgementWord(int code);

struct ReplyOutcome {
  bool accepted = false;
  ReplyFlag flag = ReplyFlag::kNone;
  unsigned message = 0;  // 0: nothing to post
  PageSlot page = PageSlot::kUnitPage;
  WParam wParam = 0;
  LParam lParam = 0;
};

// Applies the rule of `code` to a completed reply. `text` is the terminated content; it must stay
// valid as long as the notification it may be handed to.
ReplyOutcome InterpretReply(int code, const char* text, int channelIndex);

}  // namespace cv
