/*
 * Converts a SimUnitState to and from a line-based key=value text with one key per line, so a
 * simulated unit's settings can be stored and read back. StateToText writes every field in a fixed
 * order: free texts are escaped, byte fields are upper-case hex, and integer arrays are comma
 * lists. StateFromText accepts the lines in any order. It looks up each key in a table of setters,
 * and every setter writes into one working copy. That copy replaces the caller's state only after
 * every line has parsed.
 */
#include "sim/SimState.h"

#include <charconv>
#include <cstdio>
#include <functional>
#include <map>

#include "sim/SimText.h"

namespace cv {
namespace {

// Texts are written on one line: backslash, CR and LF are escaped.
std::string Escape(std::string_view text) {
  // Each backslash is doubled and CR and LF become backslash-r and backslash-n. For example, the
  // three characters a, LF, backslash come out as the five characters a, backslash, n, backslash,
  // backslash.
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

// Reverses Escape. A backslash followed by anything other than a backslash, n or r rejects the
// whole text. On failure, out may hold a partial result, but the StateFromText callers write into
// a working copy that is then thrown away.
bool Unescape(std::string_view text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // Steps past the backslash; if the backslash was the last character, the escape is incomplete
    // and the text is refused.
    if (++i == text.size()) return false;
    if (text[i] == '\\') out += '\\';
    else if (text[i] == 'n') out += '\n';
    else if (text[i] == 'r') out += '\r';
    else return false;
  }
  return true;
}

template <std::size_t N>
std::string JoinInts(const std::array<int, N>& values) {
  // Writes the N values comma-separated with no spaces, so {2,1,0,0,0} becomes "2,1,0,0,0".
  std::string out;
  for (std::size_t i = 0; i < N; ++i) {
    if (i) out += ',';
    out += std::to_string(values[i]);
  }
  return out;
}

template <std::size_t N>
bool SplitInts(std::string_view text, std::array<int, N>& values) {
  // Parses into a local array, so values is left as it was when any field fails.
  std::array<int, N> parsed{};
  for (std::size_t i = 0; i < N; ++i) {
    std::size_t comma = text.find(',');
    // A comma must follow every field but the last and must not follow the last. With N = 3, "1,2"
    // fails at the third field for lack of a value, and "1,2,3,4" fails at the third because a
    // comma remains. An empty field such as in "1,,3" fails in ParseInt.
    if ((i + 1 < N) != (comma != std::string_view::npos)) return false;
    if (!ParseInt(text.substr(0, comma), parsed[i])) return false;
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
  }
  values = parsed;
  return true;
}

std::string ClockToText(const SimClock& c) {
  // The output has the form "D YYYY-MM-DD hh:mm:ss": the day of week, then the zero-padded date
  // and time.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%d %04d-%02d-%02d %02d:%02d:%02d", c.dayOfWeek, c.year, c.month,
                c.day, c.hour, c.minute, c.second);
  return buf;
}

bool ClockFromText(std::string_view text, SimClock& clock) {
  // sscanf needs a NUL-terminated string, so the view is copied. If any character follows the
  // seconds, the trailing %c matches it, sscanf returns 8 and the text is refused. Only a clock
  // that passes ValidClock replaces clock.
  std::string s(text);
  SimClock c;
  char tail = 0;
  if (std::sscanf(s.c_str(), "%d %d-%d-%d %d:%d:%d%c", &c.dayOfWeek, &c.year, &c.month, &c.day,
                  &c.hour, &c.minute, &c.second, &tail) != 7)
    return false;
  if (!ValidClock(c)) return false;
  clock = c;
  return true;
}

}  // namespace

std::string DefaultDeviceName(SimModel model) {
  // Only kCV3100 gets the first name; any other model value gets the second.
  return model == SimModel::kCV3100 ? "ZN-CV3100" : "ZN-CV3200";
}

std::string StateToText(const SimUnitState& s) {
  // Each field becomes one key=value line ending in LF. Free texts go through Escape so that a
  // name holding a line end cannot split its line.
  std::string out;
  auto put = [&out](std::string_view key, std::string_view value) {
    out.append(key).append("=").append(value).append("\n");
  };
  put("model", s.model == SimModel::kCV3100 ? "CV3100" : "CV3200");
  put("mode", s.mode == SimMode::kBootLoader ? "boot" : "app");
  put("deviceName", Escape(s.deviceName));
  put("unitName", Escape(s.unitName));
  put("bootVersion", Escape(s.bootVersion));
  put("appVersion", Escape(s.appVersion));
  put("fpgaVersion", Escape(s.fpgaVersion));
  put("releaseDate", Escape(s.releaseDate));
  put("clock", ClockToText(s.clock));
  put("mac", HexText(s.network.mac.data(), 6));
  put("ip", HexText(s.network.ip.data(), 4));
  put("mask", HexText(s.network.mask.data(), 4));
  put("gateway", HexText(s.network.gateway.data(), 4));
  put("port", std::to_string(s.network.port));
  put("activeMac", HexText(s.activeNetwork.mac.data(), 6));
  put("activeIp", HexText(s.activeNetwork.ip.data(), 4));
  put("activeMask", HexText(s.activeNetwork.mask.data(), 4));
  put("activeGateway", HexText(s.activeNetwork.gateway.data(), 4));
  put("activePort", std::to_string(s.activeNetwork.port));
  put("rc", std::to_string(s.rs232ControlMode));
  put("rs232", JoinInts(s.rs232Properties));
  put("rs232Applied", std::to_string(s.rs232Applied));
  put("ic", std::to_string(s.irControlMode));
  put("iro", JoinInts(s.irOutput));
  put("tro", JoinInts(s.triggerOutput));
  put("rso", JoinInts(s.rs232Output));
  // sensors holds structs, so each of the four sensor fields is gathered into its own 8-element
  // array. Each array is written as one comma list, matching the per-field setters in
  // StateFromText.
  std::array<int, 8> ssm{}, asv{}, asa{}, tsm{};
  for (int i = 0; i < 8; ++i) {
    ssm[i] = s.sensors[i].ssm;
    asv[i] = s.sensors[i].asv;
    asa[i] = s.sensors[i].asa;
    tsm[i] = s.sensors[i].tsm;
  }
  put("ssm", JoinInts(ssm));
  put("asv", JoinInts(asv));
  put("asa", JoinInts(asa));
  put("tsm", JoinInts(tsm));
  put("signal", JoinInts(s.signal));
  // The keys are numbered ios1 to ios8 while the array index runs from 0 to 7.
  for (int i = 0; i < 8; ++i) put("ios" + std::to_string(i + 1), Escape(s.portStatus[i]));
  put("relay1", Escape(s.relay[0]));
  put("relay2", Escape(s.relay[1]));
  put("irSensor", Escape(s.irSensor));
  put("storedVersion", Escape(s.storedVersion));
  put("storedDate", Escape(s.storedDate));
  // The image has no fixed length and is written as two hex digits per byte; an empty image gives
  // an empty value.
  put("image", HexText(s.image.data(), s.image.size()));
  return out;
}

bool StateFromText(std::string_view text, SimUnitState& state, std::string* error) {
  // Every setter writes into this copy, so a failing line leaves state untouched, and keys that
  // never appear keep the values copied from state.
  SimUnitState s = state;
  using Setter = std::function<bool(std::string_view)>;
  // These helpers build setters that hold references or pointers into s. The setters are only used
  // inside this call, while s is alive.
  auto textKey = [](std::string& field) {
    return Setter([&field](std::string_view v) { return Unescape(v, field); });
  };
  auto intKey = [](int& field) {
    return Setter([&field](std::string_view v) { return ParseInt(v, field); });
  };
  auto hexKey = [](std::uint8_t* bytes, std::size_t count) {
    return Setter([bytes, count](std::string_view v) { return ParseHexExact(v, bytes, count); });
  };
  // Accepts a decimal number from 0 to 65535. ParseInt's 9-digit limit keeps the intermediate int
  // from overflowing before the range check.
  auto portKey = [](std::uint16_t& port) {
    return Setter([&port](std::string_view v) {
      int value = 0;
      if (!ParseInt(v, value) || value < 0 || value > 65535) return false;
      port = static_cast<std::uint16_t>(value);
      return true;
    });
  };
  // Takes a pointer to one int member of SimSensor and spreads an 8-value list over the eight
  // sensors. For example, "asv=1,2,3,4,5,6,7,8" sets sensors[0].asv to 1 and sensors[7].asv to 8.
  // A list of the wrong length sets none of them.
  auto sensorKey = [&s](int SimSensor::*member) {
    return Setter([&s, member](std::string_view v) {
      std::array<int, 8> values{};
      if (!SplitInts(v, values)) return false;
      for (int i = 0; i < 8; ++i) s.sensors[i].*member = values[i];
      return true;
    });
  };

  // std::less<> makes the map transparent, so find can look up the string_view key of a line
  // without building a std::string.
  std::map<std::string, Setter, std::less<>> keys{
      {"model",
       [&s](std::string_view v) {
         // Only the exact spellings that StateToText writes are accepted.
         if (v == "CV3100") s.model = SimModel::kCV3100;
         else if (v == "CV3200") s.model = SimModel::kCV3200;
         else return false;
         return true;
       }},
      {"mode",
       [&s](std::string_view v) {
         if (v == "app") s.mode = SimMode::kApplication;
         else if (v == "boot") s.mode = SimMode::kBootLoader;
         else return false;
         return true;
       }},
      {"deviceName", textKey(s.deviceName)},
      {"unitName",
       [&s](std::string_view v) {
         // The name is unescaped into a local first, then cut or padded to 16 characters. A stored
         // name of any length therefore comes back in the unit's fixed width.
         std::string name;
         if (!Unescape(v, name)) return false;
         s.unitName = PadUnitName(name);
         return true;
       }},
      {"bootVersion", textKey(s.bootVersion)},
      {"appVersion", textKey(s.appVersion)},
      {"fpgaVersion", textKey(s.fpgaVersion)},
      {"releaseDate", textKey(s.releaseDate)},
      {"clock", [&s](std::string_view v) { return ClockFromText(v, s.clock); }},
      {"mac", hexKey(s.network.mac.data(), 6)},
      {"ip", hexKey(s.network.ip.data(), 4)},
      {"mask", hexKey(s.network.mask.data(), 4)},
      {"gateway", hexKey(s.network.gateway.data(), 4)},
      {"port", portKey(s.network.port)},
      {"activeMac", hexKey(s.activeNetwork.mac.data(), 6)},
      {"activeIp", hexKey(s.activeNetwork.ip.data(), 4)},
      {"activeMask", hexKey(s.activeNetwork.mask.data(), 4)},
      {"activeGateway", hexKey(s.activeNetwork.gateway.data(), 4)},
      {"activePort", portKey(s.activeNetwork.port)},
      {"rc", intKey(s.rs232ControlMode)},
      {"rs232", [&s](std::string_view v) { return SplitInts(v, s.rs232Properties); }},
      {"rs232Applied", intKey(s.rs232Applied)},
      {"ic", intKey(s.irControlMode)},
      {"iro", [&s](std::string_view v) { return SplitInts(v, s.irOutput); }},
      {"tro", [&s](std::string_view v) { return SplitInts(v, s.triggerOutput); }},
      {"rso", [&s](std::string_view v) { return SplitInts(v, s.rs232Output); }},
      {"ssm", sensorKey(&SimSensor::ssm)},
      {"asv", sensorKey(&SimSensor::asv)},
      {"asa", sensorKey(&SimSensor::asa)},
      {"tsm", sensorKey(&SimSensor::tsm)},
      {"signal", [&s](std::string_view v) { return SplitInts(v, s.signal); }},
      {"relay1", textKey(s.relay[0])},
      {"relay2", textKey(s.relay[1])},
      {"irSensor", textKey(s.irSensor)},
      {"storedVersion", textKey(s.storedVersion)},
      {"storedDate", textKey(s.storedDate)},
      {"image",
       [&s](std::string_view v) {
         // An odd count of digits cannot form whole bytes. Because the byte count is taken from
         // the text, ParseHexExact's length check always passes and only non-hex characters can
         // fail it.
         if (v.size() % 2) return false;
         std::vector<std::uint8_t> bytes(v.size() / 2);
         if (!ParseHexExact(v, bytes.data(), bytes.size())) return false;
         s.image = std::move(bytes);
         return true;
       }},
  };
  // The eight port keys are added after the initializer so that their names can be built in a
  // loop.
  for (int i = 0; i < 8; ++i) keys.emplace("ios" + std::to_string(i + 1), textKey(s.portStatus[i]));

  int lineNo = 0;
  while (!text.empty()) {
    ++lineNo;
    // Lines are split on LF, and a CR before the LF is dropped, so CRLF files read the same. Blank
    // lines and lines starting with '#' are skipped but still counted, so the number in an error
    // matches the line in the text.
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    // The key ends at the first '='; any later '=' belongs to the value.
    std::size_t eq = line.find('=');
    auto fail = [&](const char* what) {
      if (error) *error = "line " + std::to_string(lineNo) + ": " + what;
      return false;
    };
    if (eq == std::string_view::npos) return fail("no '='");
    auto it = keys.find(line.substr(0, eq));
    if (it == keys.end()) return fail("unknown key");
    // A repeated key is not an error: the later line overwrites what the earlier one set.
    if (!it->second(line.substr(eq + 1))) return fail("bad value");
  }
  // Reached only when every line has parsed, so state changes all at once or not at all.
  state = std::move(s);
  return true;
}

}  // namespace cv
