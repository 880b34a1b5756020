// The serial receive path and the reply collector, fed the unit's bytes in random chunks, in
// both collecting modes and for every command code, with the reply rules applied to each frame.
//
// Input: mode byte (bit 0: raw clock mode), command code, channel index, then receive events:
// a length byte (bit 7: drain the ring before this event; 0x7F: the engine resets the collector
// as it does before sending a command) and that many bytes.
//
// Checked: the ring hands over exactly the bytes of the chunks it accepted, in order, and drops
// only whole chunks that do not fit; every frame equals what a plain model of the framing rules
// cuts; no frame handed on is longer than the reply buffer; the reply rules accept only what they
// document.
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "link/ByteRing.h"
#include "link/SerialReceive.h"
#include "msg/MessageBox.h"
#include "protocol/Catalogue.h"
#include "protocol/CommandTable.h"
#include "protocol/Framing.h"
#include "protocol/ReplyCatalogue.h"

namespace cv::fuzz {
namespace {

// The framing rules, written plainly.
class CFrameModel {
 public:
  explicit CFrameModel(bool raw) : m_raw(raw) {}
  void Reset() {
    m_inFrame = false;
    m_overflow = false;
  }
  void ClearLength() { m_content.clear(); }
  // True when b completes a reply.
  bool Feed(std::uint8_t b) {
    if (m_raw) {
      if (m_content.size() >= CReplyCollector::kClockLength) return false;
      m_content.push_back(static_cast<char>(b));
      return m_content.size() == CReplyCollector::kClockLength;
    }
    if (b == '(') {
      m_inFrame = true;
      m_overflow = false;
      m_content.clear();
      return false;
    }
    if (!m_inFrame) return false;
    if (b == ')') {
      m_inFrame = false;
      return !m_overflow;
    }
    if (m_content.size() < CReplyCollector::kMaxContent) {
      m_content.push_back(static_cast<char>(b));
    } else {
      m_overflow = true;
    }
    return false;
  }
  const std::string& Content() const { return m_content; }

 private:
  bool m_raw;
  bool m_inFrame = false;
  bool m_overflow = false;
  std::string m_content;
};

// strtol's reading, clamped to 32 bits.
std::int32_t ReferenceDecimal(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  long long value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    value = value * 10 + (text[at] - '0');
    if (value > (1LL << 40)) value = 1LL << 40;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

void CheckReply(int code, int channel, const CReplyCollector& collector, const CFrameModel& model,
                bool raw) {
  const std::string_view content = collector.Content();
  CV_FUZZ_CHECK(content == model.Content());
  CV_FUZZ_CHECK(raw ? content.size() == CReplyCollector::kClockLength
                    : content.size() <= CReplyCollector::kMaxContent);
  CV_FUZZ_CHECK(collector.Text()[content.size()] == '\0');
  if (!raw) CV_FUZZ_CHECK(content.find_first_of("()") == std::string_view::npos);

  // What a page would read is the terminated text, never longer than the reply buffer.
  const char* text = collector.Text();
  const std::size_t shown = std::strlen(text);
  CV_FUZZ_CHECK(shown <= CReplyCollector::kMaxContent);

  const ReplyRule& rule = ReplyRuleFor(code);
  const ReplyOutcome out = InterpretReply(code, text, channel);
  const std::string_view seen(text, shown);
  switch (rule.kind) {
    case ReplyKind::kIgnored: CV_FUZZ_CHECK(!out.accepted); break;
    case ReplyKind::kIdentity:
      CV_FUZZ_CHECK(out.accepted == (seen == kBootLoaderIdentity || seen == kApplicationIdentity));
      break;
    case ReplyKind::kText:
    case ReplyKind::kDecimal: CV_FUZZ_CHECK(out.accepted); break;
    case ReplyKind::kAcknowledge:
      CV_FUZZ_CHECK(!AcknowledgementWord(code).empty());
      CV_FUZZ_CHECK(out.accepted == (seen == AcknowledgementWord(code)));
      break;
  }
  if (!out.accepted) {
    CV_FUZZ_CHECK(out.message == 0 && out.flag == ReplyFlag::kNone);
    return;
  }
  CV_FUZZ_CHECK(out.message == rule.message && out.flag == rule.flag);
  for (const auto& [param, value] : {std::pair{rule.wParam, static_cast<std::intptr_t>(out.wParam)},
                                     std::pair{rule.lParam, static_cast<std::intptr_t>(out.lParam)}}) {
    switch (param) {
      case ReplyParam::kText: CV_FUZZ_CHECK(value == reinterpret_cast<std::intptr_t>(text)); break;
      case ReplyParam::kChannel: CV_FUZZ_CHECK(value == channel); break;
      case ReplyParam::kValue: CV_FUZZ_CHECK(value == ReferenceDecimal(seen)); break;
      case ReplyParam::kZero: CV_FUZZ_CHECK(value == 0); break;
      case ReplyParam::kOne: CV_FUZZ_CHECK(value == 1); break;
    }
  }
}

}  // namespace
}  // namespace cv::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace cv;
  using namespace cv::fuzz;
  static const bool quiet = [] {
    SetMessageBoxHook([](const std::string&) {});
    return true;
  }();
  (void)quiet;

  CFuzzInput in(data, size);
  const bool raw = in.Byte() & 1;
  const int code = in.Byte() % 64;  // 61..63 lie outside the table
  const int channel = static_cast<std::int8_t>(in.Byte());

  CByteRing ring;
  std::deque<std::uint8_t> accepted;  // bytes in the ring, as the model sees them
  CReplyCollector collector;
  CFrameModel model(raw);
  auto drain = [&] {
    ring.Drain([&](std::uint8_t b) {
      CV_FUZZ_CHECK(!accepted.empty());
      CV_FUZZ_CHECK(accepted.front() == b);
      accepted.pop_front();
      const bool completed = collector.CollectByte(b, raw);
      CV_FUZZ_CHECK(completed == model.Feed(b));
      if (completed) CheckReply(code, channel, collector, model, raw);
    });
    CV_FUZZ_CHECK(accepted.empty());
  };

  while (!in.Empty()) {
    const std::uint8_t head = in.Byte();
    if (head == 0x7F) {
      drain();
      collector.Reset();
      model.Reset();
      if (raw) {
        collector.ClearLength();
        model.ClearLength();
      }
      continue;
    }
    if (head & 0x80) drain();
    // Chunks up to 4 × 127 bytes, so that a ring left undrained fills up and refuses one.
    const std::size_t length = static_cast<std::size_t>(head & 0x7F) * ((head & 0x80) ? 1 : 4);
    const auto chunk = in.Bytes(length);
    const std::int32_t freeBefore = ring.FreeSpace();
    const bool queued = QueueChunk(ring, chunk.data(), static_cast<std::uint32_t>(chunk.size()));
    CV_FUZZ_CHECK(queued == (chunk.size() <= static_cast<std::size_t>(freeBefore)));
    if (queued) accepted.insert(accepted.end(), chunk.begin(), chunk.end());
    CV_FUZZ_CHECK(static_cast<std::size_t>(ring.Count()) == accepted.size());
  }
  drain();
  return 0;
}
