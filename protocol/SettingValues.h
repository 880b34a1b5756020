#pragma once
// What the command line and settings files accept and show: voltages, channels, addresses and
// the names of the tabs' list entries. Everything is checked here, before anything is sent to a
// unit.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cv {

// A slider's range in levels (tenths of a volt).
struct LevelRange {
  int minLevel;
  int maxLevel;
};
inline constexpr LevelRange kIrLevels{50, 120};
inline constexpr LevelRange kRs232OutLevels{50, 120};
inline constexpr LevelRange kTriggerLevels{33, 120};
inline constexpr LevelRange kSensorLevels{1, 33};

// "7.5", "+7.5", "12" -> 75, 75, 120. At most one decimal; the level must lie in the range.
// On failure returns nothing and sets error to a sentence for the user.
std::optional<int> ParseLevel(std::string_view volts, LevelRange range, std::string& error);

// "+%1.1f" of level / 10: 50 -> "+5.0", 33 -> "+3.3".
std::string FormatLevel(int level);

// "1".."8" -> channel index 0..7; "all" -> -1 when allowAll.
std::optional<int> ParseChannel(std::string_view text, bool allowAll, std::string& error);

// Dotted IPv4, four decimal octets 0..255.
std::optional<std::array<std::uint8_t, 4>> ParseIPv4(std::string_view text);
std::string FormatIPv4(const std::uint8_t* octets);

std::optional<int> ParseTcpPort(std::string_view text, std::string& error);

// A unit name takes printable ASCII, except the characters that would end or restart the unit's
// frame.
inline bool UnitNameCharacterOk(char c) {
  return c >= 0x20 && c < 0x7F && c != '(' && c != ')' && c != '<' && c != '>';
}

// The entries of one drop-down list of a tab, in list order.
struct NamedList {
  std::vector<std::string_view> entries;
  // Position of an entry matched case-insensitively, with or without its unit suffix ("9600",
  // "9600bps", "8", "8 Bit", "user", "User Mode").
  std::optional<int> Find(std::string_view text) const;
  std::string_view NameAt(int position) const;  // "None" outside the list
  std::string Choices() const;                  // "a, b, c" for error messages
};

extern const NamedList kBaudRates;
extern const NamedList kDataBits;
extern const NamedList kParities;
extern const NamedList kStopBits;
extern const NamedList kFlowControls;
extern const NamedList kIrControlModes;  // CV3200 only
extern const NamedList kSensorModes;     // "Port Mode", "Video", "Audio", "Trigger"

// RS-232 control modes of a model with the RC value each writes.
struct ControlMode {
  std::string_view name;
  int rcValue;
};
const std::vector<ControlMode>& Rs232ControlModes(bool cv3100);
std::optional<int> FindRs232ControlMode(std::string_view text, bool cv3100);  // -> RC value
// The list entry a reported RC value selects ("Port Mode" for any value up to 4 on a CV3100).
std::string_view Rs232ControlModeName(int rcValue, bool cv3100);

}  // namespace cv
