/*
 * Turns what the setup tabs and unit page were told into a settings document, and tracks which tab
 * reads have finished. ForgetTabRead is called before a tab is read and TabRead is polled
 * afterwards; both key on the same last-arriving value of each tab. SettingsFromTabs then copies
 * every held value into a UnitSettings, using zero for anything never received.
 */
#include "protocol/settings/SettingsTabs.h"

#include <chrono>
#include <ctime>

#include "protocol/Catalogue.h"

namespace cv {
namespace {

// Member pointers in OutputFamily order, so outputs[family] is filled from the matching
// per-channel array.
constexpr PerChannel<int> TabValues::*kOutputValues[3] = {&TabValues::ir, &TabValues::rs232Out, &TabValues::trigger};

std::string UtcNow() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  // The POSIX reentrant form fills a local struct, so no shared one is touched. The formatted
  // result is 20 characters, well within the 32-byte buffer.
  gmtime_r(&now, &utc);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return buf;
}

// Drops trailing spaces and NULs from the reply text, so a padded name keeps only its visible
// characters.
std::string TrimmedName(std::string name) {
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
  return name;
}

}  // namespace

std::vector<int> SettingsTabs(bool cv3100) {
  if (cv3100) return {kTabNetwork, kTabRs232};
  return {kTabNetwork, kTabRs232, kTabIr, kTabRs232Out, kTabTrigger, kTabSensor};
}

void ForgetTabRead(int tab, TabValues& v) {
  switch (tab) {
    case kTabNetwork: v.port.reset(); break;
    case kTabRs232: v.ic.reset(); break;
    case kTabIr: v.ir[7].reset(); break;
    case kTabRs232Out: v.rs232Out[7].reset(); break;
    case kTabTrigger: v.trigger[7].reset(); break;
    case kTabSensor: v.ssm[7].reset(); break;
    // Any other tab number, the status tab among them, uses the IR sensor text as its last value.
    default: v.irSensor.reset(); break;
  }
}

bool TabRead(int tab, const TabValues& v) {
  switch (tab) {
    case kTabNetwork: return v.port.has_value();
    case kTabRs232: return v.ic.has_value();
    case kTabIr: return v.ir[7].has_value();
    case kTabRs232Out: return v.rs232Out[7].has_value();
    case kTabTrigger: return v.trigger[7].has_value();
    case kTabSensor: return v.ssm[7].has_value();
    default: return v.irSensor.has_value();
  }
}

UnitSettings SettingsFromTabs(const UnitInfo& unit, const TabValues& v) {
  UnitSettings s;
  s.model = unit.deviceName;
  s.firmwareVersion = unit.firmwareVersion;
  s.taken = UtcNow();
  s.unitName = TrimmedName(unit.unitName);
  HexToBytes(v.mac.value_or(""), s.mac.data(), 6);
  HexToBytes(v.ip.value_or(""), s.ip.data(), 4);
  HexToBytes(v.mask.value_or(""), s.mask.data(), 4);
  HexToBytes(v.gateway.value_or(""), s.gateway.data(), 4);
  s.tcpPort = PortFromHex(v.port.value_or(""));
  // Values never received, such as a CV3100's IR mode, outputs and sensors, become zero.
  s.rs232Mode = v.rc.value_or(0);
  for (std::size_t i = 0; i < 5; ++i) s.line[i] = v.lineSettings[i].value_or(0);
  s.irMode = v.ic.value_or(0);
  for (std::size_t family = 0; family < 3; ++family)
    for (std::size_t ch = 0; ch < 8; ++ch) s.outputs[family][ch] = (v.*kOutputValues[family])[ch].value_or(0);
  for (std::size_t ch = 0; ch < 8; ++ch)
    s.sensors[ch] = {v.ssm[ch].value_or(0), v.asv[ch].value_or(0), v.asa[ch].value_or(0), v.tsm[ch].value_or(0)};
  return s;
}

}  // namespace cv
