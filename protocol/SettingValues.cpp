/*
 * Parses and formats what users type: voltages as tenths of a volt, channels as indices, IPv4
 * addresses, TCP ports and the names of list entries. Every number goes through the strict Decimal
 * helper, so signs, spaces and other characters are refused, and each parser that takes an error
 * string fills it with a sentence quoting the user's text. The RS-232 mode lists map names to the
 * RC values written to a unit, which on a CV3100 differ from list positions.
 */
#include "protocol/SettingValues.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace cv {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Strict decimal: digits only, no sign, no overflow past max.
std::optional<int> Decimal(std::string_view s, int max) {
  // Nine digits at most keep v below 1,000,000,000, so the sum cannot overflow an int; empty text
  // is refused.
  if (s.empty() || s.size() > 9) return std::nullopt;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v <= max ? std::optional<int>(v) : std::nullopt;
}

std::string VoltsText(int level) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d.%d", level / 10, level % 10);
  return buf;
}

}  // namespace

std::optional<int> ParseLevel(std::string_view volts, LevelRange range, std::string& error) {
  std::string_view s = volts;
  // One leading '+' and one trailing V or v are dropped: "+7.5V" becomes "7.5", whole 7 and tenth
  // 5, level 75.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (!s.empty() && (s.back() == 'V' || s.back() == 'v')) s.remove_suffix(1);
  const auto dot = s.find('.');
  // Without a dot, substr takes the whole text. The cap of 1000 keeps whole * 10 + tenth far from
  // overflow, and an empty whole part, as in ".5", is refused.
  std::optional<int> whole = Decimal(s.substr(0, dot), 1000);
  std::optional<int> tenth = 0;
  if (dot != std::string_view::npos) {
    const std::string_view frac = s.substr(dot + 1);
    // The fraction must be exactly one digit, so "7." and "7.50" are refused.
    tenth = frac.size() == 1 ? Decimal(frac, 9) : std::nullopt;
  }
  if (!whole || !tenth) {
    error = "'" + std::string(volts) + "' is not a voltage (use volts with at most one decimal, e.g. 7.5)";
    return std::nullopt;
  }
  const int level = *whole * 10 + *tenth;
  if (level < range.minLevel || level > range.maxLevel) {
    error = "voltage " + std::string(volts) + " V is outside " + VoltsText(range.minLevel) + ".." +
            VoltsText(range.maxLevel) + " V";
    return std::nullopt;
  }
  return level;
}

std::string FormatLevel(int level) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "+%1.1f", level / 10.0);
  return buf;
}

std::optional<int> ParseChannel(std::string_view text, bool allowAll, std::string& error) {
  if (allowAll && Lower(text) == "all") return -1;
  const auto n = Decimal(text, 99);
  // Leading zeros pass, so "08" is channel index 7, while "0" and "9" are refused.
  if (!n || *n < 1 || *n > 8) {
    error = "channel '" + std::string(text) + "' is not 1..8" + (allowAll ? " or all" : "");
    return std::nullopt;
  }
  return *n - 1;
}

std::optional<std::array<std::uint8_t, 4>> ParseIPv4(std::string_view text) {
  std::array<std::uint8_t, 4> out{};
  std::size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    // The fourth octet runs to the end of the text, so "1.2.3.4.5" leaves "4.5", which Decimal
    // refuses.
    const auto end = i < 3 ? text.find('.', at) : text.size();
    if (end == std::string_view::npos) return std::nullopt;
    const auto octet = Decimal(text.substr(at, end - at), 255);
    // The length check refuses padded octets such as "0255", which Decimal alone would read as
    // 255; "010" still passes as 10.
    if (!octet || end - at > 3) return std::nullopt;
    out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(*octet);
    at = end + 1;
  }
  return out;
}

std::string FormatIPv4(const std::uint8_t* o) {
  char buf[20];
  std::snprintf(buf, sizeof buf, "%d.%d.%d.%d", o[0], o[1], o[2], o[3]);
  return buf;
}

std::optional<int> ParseTcpPort(std::string_view text, std::string& error) {
  const auto port = Decimal(text, 65535);
  if (!port || *port == 0) {
    error = "TCP port '" + std::string(text) + "' is not 1..65535";
    return std::nullopt;
  }
  return port;
}

std::optional<int> NamedList::Find(std::string_view text) const {
  const std::string want = Lower(text);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string name = Lower(entries[i]);
    // The entry itself, or its first word ("9600" for "9600bps", "8" for "8 Bit", "user").
    std::string head = name.substr(0, name.find(' '));
    // Entries are tried in list order and the first match wins; a bare "bps" keeps its suffix,
    // because the word must be longer than three characters.
    if (head.size() > 3 && head.ends_with("bps")) head.resize(head.size() - 3);
    // "IR Sensor:Bypass" is known by its last word.
    const auto colon = name.rfind(':');
    const std::string tail = colon == std::string::npos ? std::string() : name.substr(colon + 1);
    if (want == name || want == head || (!tail.empty() && want == tail)) return static_cast<int>(i);
  }
  return std::nullopt;
}

std::string_view NamedList::NameAt(int position) const {
  if (position < 0 || position >= static_cast<int>(entries.size())) return "None";
  return entries[static_cast<std::size_t>(position)];
}

std::string NamedList::Choices() const {
  std::string out;
  for (auto e : entries) {
    if (!out.empty()) out += ", ";
    out += e;
  }
  return out;
}

const NamedList kBaudRates{{"2400bps", "4800bps", "9600bps", "19200bps", "38400bps", "57600bps",
                            "115200bps"}};
const NamedList kDataBits{{"7 Bit", "8 Bit"}};
const NamedList kParities{{"None", "Odd", "Even"}};
const NamedList kStopBits{{"1 Bit", "2 Bit"}};
const NamedList kFlowControls{{"None", "Hardware"}};
const NamedList kIrControlModes{{"Port Mode", "IR Sensor:Bypass"}};
const NamedList kSensorModes{{"Port Mode", "Video", "Audio", "Trigger"}};

// The CV3100 RC values skip numbers (0, 5, 7), so a list position is not an RC value.
const std::vector<ControlMode>& Rs232ControlModes(bool cv3100) {
  static const std::vector<ControlMode> k3200 = {{"Port Mode", 0}, {"Command Mode", 1},
                                                 {"User Mode", 2}, {"Debug Mode", 3},
                                                 {"Lutron Mode", 4}};
  static const std::vector<ControlMode> k3100 = {{"Port Mode", 0}, {"Zigbee Mode", 5},
                                                 {"LX740 Mode", 7}};
  return cv3100 ? k3100 : k3200;
}

std::optional<int> FindRs232ControlMode(std::string_view text, bool cv3100) {
  NamedList names;
  for (const auto& m : Rs232ControlModes(cv3100)) names.entries.push_back(m.name);
  const auto at = names.Find(text);
  if (!at) return std::nullopt;
  // Find searches a copy of the names in the same order, so the position it returns indexes the
  // mode list and yields the RC value.
  return Rs232ControlModes(cv3100)[static_cast<std::size_t>(*at)].rcValue;
}

std::string_view Rs232ControlModeName(int rcValue, bool cv3100) {
  if (cv3100 && rcValue <= 4) return "Port Mode";
  for (const auto& m : Rs232ControlModes(cv3100))
    if (m.rcValue == rcValue) return m.name;
  return "None";
}

}  // namespace cv
