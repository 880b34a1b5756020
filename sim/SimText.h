#pragma once
// Small text conversions shared by the simulated unit's command handling and its state file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sim/SimUnit.h"

namespace cv {

// Two upper-case hex digits per byte, high nibble first.
// Value of one hex digit of either case; -1 for any other character.
int HexDigit(char c);
std::string HexText(const std::uint8_t* bytes, std::size_t count);
// Exactly 2 * count hex digits (either case); on failure `bytes` is unchanged.
bool ParseHexExact(std::string_view text, std::uint8_t* bytes, std::size_t count);
// An optional '-' and 1..9 decimal digits, nothing else.
bool ParseInt(std::string_view text, int& value);
// The unit name as the unit keeps it: exactly 16 characters, padded with spaces.
std::string PadUnitName(std::string_view name);
bool ValidClock(const SimClock& clock);

}  // namespace cv
