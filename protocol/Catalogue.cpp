/*
 * Formats the unit's commands into a fixed CommandBuffer with snprintf, builds hex, port and name
 * value texts in a ValueBuffer, and decodes decimal and hex reply values. Every formatter passes
 * snprintf's result through Finish, which clamps the recorded length to what the buffer holds. The
 * returned views point into the caller's buffer and stay valid only while it is unchanged.
 */
#include "protocol/Catalogue.h"

#include <cstdio>
#include <cstring>
#include <limits>

namespace cv {
namespace {

int Width(std::string_view text) {
  // Mnemonics and values are short; the clamp only keeps the printf precision in range.
  return static_cast<int>(text.size() < 64 ? text.size() : 64);
}

// snprintf returns the length it would have written, which can exceed the buffer. A result of 60
// is cut to 49, the characters actually present before the terminator. A negative result is taken
// as empty.
std::string_view Finish(CommandBuffer& out, int written) {
  if (written < 0) written = 0;
  const auto limit = static_cast<int>(CommandBuffer::kSize - 1);
  out.length = static_cast<std::size_t>(written < limit ? written : limit);
  out.text[out.length] = '\0';
  return out.View();
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

std::string_view FormatPlain(CommandBuffer& out, std::string_view mnemonic) {
  return Finish(out, std::snprintf(out.text, sizeof out.text, "(%.*s)", Width(mnemonic),
                                   mnemonic.data()));
}

std::string_view FormatTextValue(CommandBuffer& out, std::string_view mnemonic,
                                 std::string_view value) {
  return Finish(out, std::snprintf(out.text, sizeof out.text, "(%.*s<%.*s>)", Width(mnemonic),
                                   mnemonic.data(), Width(value), value.data()));
}

std::string_view FormatDecimalValue(CommandBuffer& out, std::string_view mnemonic,
                                    std::int64_t value) {
  return Finish(out, std::snprintf(out.text, sizeof out.text, "(%.*s<%lld>)", Width(mnemonic),
                                   mnemonic.data(), static_cast<long long>(value)));
}

std::string_view FormatChannelRead(CommandBuffer& out, std::string_view mnemonic,
                                   std::int64_t channel) {
  return Finish(out, std::snprintf(out.text, sizeof out.text, "(%.*s[%lld])", Width(mnemonic),
                                   mnemonic.data(), static_cast<long long>(channel)));
}

std::string_view FormatChannelWrite3(CommandBuffer& out, std::string_view mnemonic,
                                     std::int64_t channel, std::int32_t value) {
  return Finish(out, std::snprintf(out.text, sizeof out.text, "(%.*s[%lld]<%03d>)",
                                   Width(mnemonic), mnemonic.data(),
                                   static_cast<long long>(channel), static_cast<int>(value)));
}

std::string_view FormatChannelWrite2(CommandBuffer& out, std::string_view mnemonic,
                                     std::int64_t channel, std::int32_t value) {
  return Finish(out, std::snprintf(out.text, sizeof out.text, "(%.*s[%lld]<%02d>)",
                                   Width(mnemonic), mnemonic.data(),
                                   static_cast<long long>(channel), static_cast<int>(value)));
}

std::string_view HexValue(ValueBuffer& out, const std::uint8_t* bytes, std::size_t count) {
  // Two characters per byte plus the NUL give (30 - 1) / 2 = 14 bytes at most.
  const std::size_t fit = (ValueBuffer::kSize - 1) / 2;
  if (count > fit) count = fit;
  for (std::size_t i = 0; i < count; ++i) {
    out.text[2 * i] = kHexDigits[bytes[i] >> 4];
    out.text[2 * i + 1] = kHexDigits[bytes[i] & 0x0F];
  }
  out.text[2 * count] = '\0';
  return {out.text, 2 * count};
}

std::string_view PortValue(ValueBuffer& out, std::uint16_t port) {
  // Low byte first, so 5000 (0x1388) gives the bytes 0x88, 0x13 and the text "8813".
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(port & 0xFF),
                                 static_cast<std::uint8_t>(port >> 8)};
  return HexValue(out, bytes, 2);
}

std::string_view UnitNameValue(ValueBuffer& out, const char* name16) {
  for (std::size_t i = 0; i < kUnitNameLength; ++i) {
    // No terminator is looked for: all 16 bytes are read, so name16 must hold at least 16.
    out.text[i] = name16[i] == '\0' ? ' ' : name16[i];
  }
  out.text[kUnitNameLength] = '\0';
  return {out.text, kUnitNameLength};
}

std::int32_t ParseDecimal(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  // Accumulate as a negative number so that the 32-bit minimum is reachable, and stop growing
  // once past either limit.
  constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
  std::int64_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    // Multiplying stops once value falls to kMin - 1 or below, so the int64 cannot overflow
    // however many digits follow. For example, "-2147483648" ends at exactly kMin.
    if (value > kMin - 1) value = value * 10 - (text[at] - '0');
  }
  // A negative total below kMin saturates to the minimum; a positive one saturates at the maximum,
  // so "2147483648" gives 2147483647.
  if (negative) return value < kMin ? std::numeric_limits<std::int32_t>::min()
                                    : static_cast<std::int32_t>(value);
  return -value > std::numeric_limits<std::int32_t>::max()
             ? std::numeric_limits<std::int32_t>::max()
             : static_cast<std::int32_t>(-value);
}

void HexToBytes(std::string_view text, std::uint8_t* out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) out[i] = 0;
  if (count == 0) return;
  // With zero or one character, the single digit is the whole first byte rather than its high
  // nibble: "A" gives 0x0A, not 0xA0.
  if (text.size() <= 1) {
    out[0] = static_cast<std::uint8_t>(text.empty() ? 0 : HexDigit(text[0]));
    return;
  }
  // Positions past the text read as 0, so "ABC" with count 2 gives 0xAB, 0xC0.
  auto digit = [&](std::size_t pos) { return pos < text.size() ? HexDigit(text[pos]) : 0; };
  for (std::size_t i = 0; i < count; ++i) {
    out[i] = static_cast<std::uint8_t>(digit(2 * i) << 4 | digit(2 * i + 1));
  }
}

std::uint16_t PortFromHex(std::string_view text) {
  std::uint8_t bytes[2];
  HexToBytes(text, bytes, 2);
  // The first byte is the low one, matching PortValue: "8813" gives 0x1388, which is 5000.
  return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

bool IsCv3100(std::string_view deviceName) {
  // A match at position 0 does not count, and neither does a name without the text.
  const auto at = deviceName.find("CV3100");
  return at != std::string_view::npos && at > 0;
}

}  // namespace cv
