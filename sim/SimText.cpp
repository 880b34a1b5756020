/*
 * Small conversions between values and text: hex digits and byte strings, bounded decimal
 * integers, fixed-width unit names and a range check for clock fields. HexText and ParseHexExact
 * form a pair that writes and reads two hex digits per byte.
 */
#include "sim/SimText.h"

namespace cv {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string HexText(const std::uint8_t* bytes, std::size_t count) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    // The high nibble indexes kDigits first, so 0xA5 gives 'A' then '5'.
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0x0F];
  }
  return out;
}

bool ParseHexExact(std::string_view text, std::uint8_t* bytes, std::size_t count) {
  if (text.size() != count * 2) return false;
  // All characters are checked before any byte is written, so a bad digit anywhere leaves bytes
  // untouched. For example, "1f0A" with count 2 gives 0x1F and 0x0A.
  for (char c : text)
    if (HexDigit(c) < 0) return false;
  for (std::size_t i = 0; i < count; ++i)
    bytes[i] = static_cast<std::uint8_t>(HexDigit(text[2 * i]) * 16 + HexDigit(text[2 * i + 1]));
  return true;
}

bool ParseInt(std::string_view text, int& value) {
  bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  // The 9-digit cap keeps v * 10 + digit at or below 999999999, so no overflow check is needed.
  // "-0" parses as 0, while a lone "-" or "+5" is refused.
  if (text.empty() || text.size() > 9) return false;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  value = negative ? -v : v;
  return true;
}

std::string PadUnitName(std::string_view name) {
  // Longer names are cut to their first 16 characters; "AB" becomes AB followed by 14 spaces.
  std::string out(name.substr(0, 16));
  out.resize(16, ' ');
  return out;
}

bool ValidClock(const SimClock& c) {
  // Each field is checked on its own. The day may be 1 to 31 in any month, and the year range 2000
  // to 2099 is the one SETDATE's two-digit year maps onto.
  return c.dayOfWeek >= 1 && c.dayOfWeek <= 7 && c.year >= 2000 && c.year <= 2099 &&
         c.month >= 1 && c.month <= 12 && c.day >= 1 && c.day <= 31 && c.hour >= 0 &&
         c.hour <= 23 && c.minute >= 0 && c.minute <= 59 && c.second >= 0 && c.second <= 59;
}

}  // namespace cv
