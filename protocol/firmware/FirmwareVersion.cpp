/*
 * Turns each version text into its list of whole-number parts, then compares the two lists part by
 * part over the longer length, reading missing parts as 0. Text that is not a dotted number yields
 * nothing rather than an order.
 */
#include "protocol/firmware/FirmwareVersion.h"

#include <cctype>
#include <vector>

namespace cv {
namespace {

// A NUL counts as a blank, so NUL bytes around the digits or the dots are skipped like spaces.
bool Blank(char c) { return c == ' ' || c == '\t' || c == '\0'; }

// The parts of a dotted number, or nothing for anything else (letters, empty parts, no digits).
std::optional<std::vector<unsigned long>> Parts(std::string_view text) {
  std::vector<unsigned long> parts;
  std::size_t i = 0;
  const auto skipBlanks = [&] {
    while (i < text.size() && Blank(text[i])) ++i;
  };
  skipBlanks();
  // Empty or all-blank text is rejected, so "" never compares equal to "0".
  if (i == text.size()) return std::nullopt;
  for (;;) {
    unsigned long value = 0;
    std::size_t digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
      // Checked before the multiply, so a part stays near 10^9 at most and fits in unsigned long;
      // a longer part rejects the whole text.
      if (value > 100000000UL) return std::nullopt;  // no real version part is this long
      value = value * 10 + static_cast<unsigned long>(text[i] - '0');
      ++i;
      ++digits;
    }
    // A dot with no digits before it, as in ".5", "2..3" or "2.", or a letter, ends here.
    if (digits == 0) return std::nullopt;
    parts.push_back(value);
    skipBlanks();
    if (i == text.size()) break;
    // Anything but a dot after a part, such as "2.3a" or "2 3", rejects the text.
    if (text[i] != '.') return std::nullopt;
    ++i;
    skipBlanks();
  }
  return parts;
}

}  // namespace

std::optional<VersionOrder> CompareVersions(std::string_view candidate, std::string_view installed) {
  const auto a = Parts(candidate);
  const auto b = Parts(installed);
  if (!a || !b) return std::nullopt;
  const std::size_t n = a->size() > b->size() ? a->size() : b->size();
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned long x = i < a->size() ? (*a)[i] : 0;
    const unsigned long y = i < b->size() ? (*b)[i] : 0;
    // The first differing part decides: "2.3" against "2.10" differ at index 1, and 3 < 10 gives
    // kOlder.
    if (x != y) return x > y ? VersionOrder::kNewer : VersionOrder::kOlder;
  }
  // Reached when every part matches after padding, e.g. "2.1" and "2.1.0".
  return VersionOrder::kSame;
}

}  // namespace cv
