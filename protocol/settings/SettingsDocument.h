#pragma once
// A unit's settings as one document: everything the setup tabs and the unit page write, in the
// values the tabs show, as a versioned JSON text a person can read and edit. The MAC address is
// recorded for reference only; nothing ever writes it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cv {

// The schema this program writes and the newest it reads.
inline constexpr int kSettingsSchema = 1;
inline constexpr const char* kSettingsFormat = "corvane-unit-settings";

// Output families in the order of their tabs.
enum OutputFamily : int { kOutputIr = 0, kOutputRs232 = 1, kOutputTrigger = 2 };

struct SensorChannel {
  int mode = 0;  // SSM: 0 Port Mode, 1 Video, 2 Audio, 3 Trigger
  int video = 0, audio = 0, trigger = 0;  // ASV, ASA, TSM levels
  bool operator==(const SensorChannel&) const = default;
};

struct UnitSettings {
  // Where the document came from.
  std::string model;            // the device name, "ZN-CV3100" or "ZN-CV3200"
  std::string firmwareVersion;
  std::string taken;            // UTC, "2026-12-13T16:40:00Z"

  std::string unitName;  // at most 16 characters, trailing spaces dropped
  std::array<std::uint8_t, 6> mac{};
  std::array<std::uint8_t, 4> ip{}, mask{}, gateway{};
  int tcpPort = 0;
  int rs232Mode = 0;             // RC
  std::array<int, 5> line{};     // R1..R5: positions in the tab's lists
  // A CV3200's only:
  int irMode = 0;                                  // IC
  std::array<std::array<int, 8>, 3> outputs{};     // levels by OutputFamily, channel 1 first
  std::array<SensorChannel, 8> sensors{};

  bool Cv3100() const;
  bool operator==(const UnitSettings&) const = default;
};

// The JSON text, indented, ending in a new line.
std::string SettingsToJson(const UnitSettings& settings);

// Reads and checks a document: its format and schema, then every setting against the range its
// tab allows. On failure returns nothing and error names the setting ("outputs.ir[3]: ...").
std::optional<UnitSettings> SettingsFromJson(std::string_view text, std::string& error);

// One setting that differs between two documents.
struct SettingChange {
  std::string key;    // as in the document: "network.ip", "outputs.trigger[4]", "sensors[2].mode"
  std::string label;  // as the tabs name it: "Host IP address", "I/O Trigger, I/O 4"
  std::string from, to;  // the values as the tabs show them
};

// What would change on a unit holding `current` if `wanted` were written, in the tabs' order.
// The MAC address is never a change; a CV3100 has no IR mode, outputs or sensors.
std::vector<SettingChange> DiffSettings(const UnitSettings& current, const UnitSettings& wanted);

}  // namespace cv
