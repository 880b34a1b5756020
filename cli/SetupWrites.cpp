// set, calibrate and defaults: the writes the tabs and the unit page ask the engine for.
#include <algorithm>
#include <cstdio>
#include <ctime>

#include "cli/Report.h"
#include "cli/TabReports.h"
#include "cli/SetupCommands.h"
#include "cli/SetupRequests.h"
#include "cli/SetupSession.h"
#include "protocol/SettingValues.h"
#include "protocol/Catalogue.h"

namespace cv::cli {
namespace {

// One entry per level-output tab: its tab, allowed level range, per-channel and all-channel save
// messages, and member pointers into TabValues for the levels read and the per-channel saved
// flags, letting SetOutput treat all three families alike.
struct OutputFamily {
  const char* name;
  int tab;
  LevelRange range;
  unsigned saveOne, saveAll;
  PerChannel<int> TabValues::*levels;
  std::array<bool, 8> TabValues::*saved;
};

const OutputFamily kOutputs[] = {
    {"ir", kTabIr, kIrLevels, UM_SAVE_IRO, UM_SAVE_IRO_ALL, &TabValues::ir, &TabValues::irSaved},
    {"rs232-out", kTabRs232Out, kRs232OutLevels, UM_SAVE_RSO, UM_SAVE_RSO_ALL, &TabValues::rs232Out,
     &TabValues::rs232OutSaved},
    {"trigger", kTabTrigger, kTriggerLevels, UM_SAVE_TRO, UM_SAVE_TRO_ALL, &TabValues::trigger,
     &TabValues::triggerSaved},
};

ExitCode SetUnitName(const CommandLine& cl, std::ostream& out, std::ostream& err) {
  if (cl.args.size() != 2) return Fail(err, kExitUsage, "set unit-name needs one NAME");
  const std::string& name = cl.args[1];
  if (name.size() > kUnitNameLength) return Fail(err, kExitUsage, "a unit name has at most 16 characters");
  for (char c : name) {
    if (!UnitNameCharacterOk(c)) {
      return Fail(err, kExitUsage, "a unit name takes printable ASCII characters other than ( ) < >");
    }
  }
  RequestBuffers buffers;
  // At most kUnitNameLength characters are copied into a zero-filled buffer one byte longer, so
  // the name always stays NUL-terminated; "Lab" fills three bytes and leaves the rest zero.
  name.copy(buffers.unitName, kUnitNameLength);
  CSetupSession session(cl, err);
  if (const ExitCode code = Connected(session, err); code != kExitDone) return code;
  std::string error;
  // The engine writes the name and reads it back; the read-back refreshes the unit name.
  const ExitCode code = session.Request(-1, UM_SAVE_UNIT_NAME, PassBuffer(buffers.unitName), 0,
                                        [&] { return session.EngineIdle(); }, error);
  if (code != kExitDone) return Fail(err, code, error);
  CReport report;
  // Trailing spaces are dropped from the unit name before it is shown.
  std::string shown = session.Unit().unitName;
  while (!shown.empty() && shown.back() == ' ') shown.pop_back();
  report.Add("unitName", "Unit name", shown);
  report.Print(out, cl.json);
  return kExitDone;
}

ExitCode SetClock(const CommandLine& cl, std::ostream& out, std::ostream& err) {
  if (cl.args.size() != 1) return Fail(err, kExitUsage, "set clock takes no value: it uses this computer's clock");
  RequestBuffers buffers;
  CSetupSession session(cl, err);
  if (const ExitCode code = Connected(session, err); code != kExitDone) return code;
  // tm_wday counts Sunday as 0, so it is mapped to 7 to give Monday..Sunday as 1..7; tm_mon is
  // 0-based and tm_year counts from 1900, hence the +1 and +1900.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string text = ClockSettingText(local.tm_wday == 0 ? 7 : local.tm_wday, local.tm_mon + 1,
                                            local.tm_mday, local.tm_year + 1900, local.tm_hour,
                                            local.tm_min);
  // At most 49 bytes are copied, so the last byte of the zero-filled buffer stays NUL.
  text.copy(buffers.clockText, sizeof buffers.clockText - 1);
  std::string error;
  const ExitCode code = session.Request(-1, UM_SET_CLOCK, PassBuffer(buffers.clockText), 0,
                                        [&] { return session.EngineIdle(); }, error);
  if (code != kExitDone) return Fail(err, code, error);
  CReport report;
  std::string clock = session.Unit().clock;
  while (!clock.empty() && (clock.back() == '\r' || clock.back() == '\n')) clock.pop_back();
  report.Add("clock", "Unit clock", clock);
  report.Print(out, cl.json);
  return kExitDone;
}

ExitCode SetNetwork(const CommandLine& cl, std::ostream& out, std::ostream& err) {
  std::optional<std::array<std::uint8_t, 4>> ip, mask, gateway;
  std::optional<int> port;
  std::string error;
  // Each option name is paired with its optional, so the three addresses share one parse-and-fail
  // path.
  const std::pair<const char*, std::optional<std::array<std::uint8_t, 4>>*> addresses[] = {
      {"--ip", &ip}, {"--mask", &mask}, {"--gateway", &gateway}};
  for (const auto& [option, value] : addresses) {
    if (!cl.Has(option)) continue;
    *value = ParseIPv4(cl.Value(option));
    if (!*value) return Fail(err, kExitUsage, std::string(option) + ": '" + cl.Value(option) + "' is not an IPv4 address");
  }
  if (cl.Has("--tcp-port")) {
    port = ParseTcpPort(cl.Value("--tcp-port"), error);
    if (!port) return Fail(err, kExitUsage, error);
  }
  // All options are checked before connecting, so a usage error never touches the unit.
  if (!ip && !mask && !gateway && !port) {
    return Fail(err, kExitUsage, "set network needs at least one of --ip, --mask, --gateway, --tcp-port");
  }
  RequestBuffers buffers;
  CSetupSession session(cl, err);
  if (const ExitCode code = Connected(session, err); code != kExitDone) return code;
  // As on the tab: the values are read first, and what is not changed is written back as read.
  if (const ExitCode code = session.ReadTab(kTabNetwork, error); code != kExitDone) return Fail(err, code, error);
  TabValues& v = session.Values();
  NetworkSettings& n = buffers.network;
  // A value the tab did not report is passed as empty text.
  HexToBytes(v.mac.value_or(""), n.macAddress, 6);
  HexToBytes(v.ip.value_or(""), n.ipAddress, 4);
  HexToBytes(v.mask.value_or(""), n.subnetMask, 4);
  HexToBytes(v.gateway.value_or(""), n.gateway, 4);
  n.tcpPort = PortFromHex(v.port.value_or(""));
  // Only the options given overwrite the values read back; the MAC address is always written as
  // read.
  if (ip) std::copy(ip->begin(), ip->end(), n.ipAddress);
  if (mask) std::copy(mask->begin(), mask->end(), n.subnetMask);
  if (gateway) std::copy(gateway->begin(), gateway->end(), n.gateway);
  if (port) n.tcpPort = static_cast<std::uint16_t>(*port);
  // The saved flags are cleared first, so done() waits for acknowledgements to this request: the
  // fourth flag plus a rebooting status on the frame.
  v.networkSaved = {};
  const ExitCode code = session.Request(kTabNetwork, UM_SAVE_NETWORK, PassBuffer(&buffers.network), 0,
                                        [&] { return v.networkSaved[3] && session.Restarting(); },
                                        error);
  if (code != kExitDone) return Fail(err, code, error);
  CReport report;
  report.Add("ip", "Host IP address", FormatIPv4(n.ipAddress));
  report.Add("mask", "Subnet mask", FormatIPv4(n.subnetMask));
  report.Add("gateway", "Router IP address", FormatIPv4(n.gateway));
  report.Add("tcpPort", "TCP port", QJsonValue(n.tcpPort), std::to_string(n.tcpPort));
  report.Add("status", "Unit", "restarting with the new network settings");
  report.Print(out, cl.json);
  return kExitDone;
}

ExitCode SetRs232(const CommandLine& cl, std::ostream& out, std::ostream& err, const std::string& what) {
  std::string error;
  std::string modeText;
  std::array<std::optional<int>, 5> wanted;
  if (what == "rs232-mode" || what == "ir-mode") {
    if (cl.args.size() != 2) return Fail(err, kExitUsage, "set " + what + " needs one MODE");
    modeText = cl.args[1];
    // The model is not known before connecting, so a mode is accepted here if either model has it;
    // the check against the actual model follows once connected.
    const bool known = what == "ir-mode" ? kIrControlModes.Find(modeText).has_value()
                                         : FindRs232ControlMode(modeText, false) || FindRs232ControlMode(modeText, true);
    if (!known) return Fail(err, kExitUsage, "unknown " + what + " '" + modeText + "'");
  } else {
    const std::pair<const char*, const NamedList*> options[5] = {
        {"--baud", &kBaudRates}, {"--data", &kDataBits}, {"--parity", &kParities},
        {"--stop", &kStopBits}, {"--flow", &kFlowControls}};
    for (std::size_t i = 0; i < 5; ++i) {
      if (!cl.Has(options[i].first)) continue;
      wanted[i] = options[i].second->Find(cl.Value(options[i].first));
      if (!wanted[i]) {
        return Fail(err, kExitUsage, std::string(options[i].first) + ": '" + cl.Value(options[i].first) +
                                         "' is not one of " + options[i].second->Choices());
      }
    }
    if (std::none_of(wanted.begin(), wanted.end(), [](const auto& w) { return w.has_value(); })) {
      return Fail(err, kExitUsage, "set rs232 needs at least one of --baud, --data, --parity, --stop, --flow");
    }
  }
  RequestBuffers buffers;
  CSetupSession session(cl, err);
  if (const ExitCode code = Connected(session, err); code != kExitDone) return code;
  const bool cv3100 = session.Cv3100();
  if (const ExitCode code = session.ReadTab(kTabRs232, error); code != kExitDone) return Fail(err, code, error);
  TabValues& v = session.Values();
  ExitCode code = kExitDone;
  if (what == "rs232-mode") {
    const auto rc = FindRs232ControlMode(modeText, cv3100);
    if (!rc) return Fail(err, kExitUsage, "a " + std::string(cv3100 ? "CV3100" : "CV3200") + " has no RS232 mode '" + modeText + "'");
    code = session.Request(kTabRs232, UM_SAVE_RC, static_cast<WParam>(*rc), 0, [&] { return session.EngineIdle(); }, error);
  } else if (what == "ir-mode") {
    if (cv3100) return Fail(err, kExitUsage, "a CV3100 has no IR control mode");
    code = session.Request(kTabRs232, UM_SAVE_IC, static_cast<WParam>(*kIrControlModes.Find(modeText)), 0,
                           [&] { return session.EngineIdle(); }, error);
  } else {
    const int rc = v.rc.value_or(0);
    // A CV3100 takes line settings only in LX740 Mode, any other unit only when its control mode
    // is not 0.
    const bool allowed = cv3100 ? Rs232ControlModeName(rc, true) == "LX740 Mode" : rc != 0;
    if (!allowed) {
      return Fail(err, kExitUsage, std::string("the line settings apply only in ") +
                                       (cv3100 ? "LX740 Mode" : "a mode other than Port Mode") +
                                       "; choose one first with 'set rs232-mode'");
    }
    for (std::size_t i = 0; i < 5; ++i) {
      // Each of the five settings takes the option given, else the value read, else 0; with only
      // --baud given, only rs232[0] changes from what was read.
      buffers.rs232[i] = static_cast<std::uint8_t>(wanted[i].value_or(v.lineSettings[i].value_or(0)));
    }
    // Flags are cleared so that done() needs a fresh acknowledgement of the fifth setting and an
    // idle engine.
    v.lineSaved = {};
    code = session.Request(kTabRs232, UM_SAVE_RS232_PROPS, PassBuffer(buffers.rs232), 0,
                           [&] { return v.lineSaved[4] && session.EngineIdle(); }, error);
  }
  if (code != kExitDone) return Fail(err, code, error);
  // Read the tab again to show what the unit now holds.
  if (const ExitCode again = session.ReadTab(kTabRs232, error); again != kExitDone) return Fail(err, again, error);
  CReport report;
  ReportRs232(report, cv3100, v);
  report.Print(out, cl.json);
  return kExitDone;
}

// Writes one or all eight levels of an output family after reading its tab, so unchanged channels
// are sent back as read.
ExitCode SetOutput(const CommandLine& cl, std::ostream& out, std::ostream& err, const OutputFamily& family) {
  std::string error;
  if (cl.args.size() != 3) return Fail(err, kExitUsage, std::string("set ") + family.name + " needs CHANNEL|all VOLTS");
  // ParseChannel is allowed "all", which comes back as a negative channel.
  const auto channel = ParseChannel(cl.args[1], true, error);
  if (!channel) return Fail(err, kExitUsage, error);
  const auto level = ParseLevel(cl.args[2], family.range, error);
  if (!level) return Fail(err, kExitUsage, error);
  RequestBuffers buffers;
  CSetupSession session(cl, err);
  if (const ExitCode code = Connected(session, err); code != kExitDone) return code;
  if (session.Cv3100()) return Fail(err, kExitUsage, std::string("a CV3100 has no '") + family.name + "' settings");
  if (const ExitCode code = session.ReadTab(family.tab, error); code != kExitDone) return Fail(err, code, error);
  TabValues& v = session.Values();
  // Channels the tab did not report are filled with the range's maximum level.
  for (std::size_t i = 0; i < 8; ++i) buffers.levels[i] = (v.*family.levels)[i].value_or(family.range.maxLevel);
  auto& saved = v.*family.saved;
  saved = {};
  ExitCode code;
  if (*channel < 0) {
    // For "all" every level is set and saveAll is sent with wParam 0; done() needs all eight saved
    // flags and an idle engine.
    for (auto& l : buffers.levels) l = *level;
    code = session.Request(family.tab, family.saveAll, 0, reinterpret_cast<LParam>(buffers.levels),
                           [&] { return All(saved) && session.EngineIdle(); }, error);
  } else {
    // For one channel only its entry changes, but the whole array is still passed, and done()
    // waits on that channel's flag alone.
    buffers.levels[*channel] = *level;
    code = session.Request(family.tab, family.saveOne, static_cast<WParam>(*channel),
                           reinterpret_cast<LParam>(buffers.levels),
                           [&] { return saved[static_cast<std::size_t>(*channel)] && session.EngineIdle(); }, error);
  }
  if (code != kExitDone) return Fail(err, code, error);
  // Show what was written: the read values with the new levels in place.
  auto& levels = v.*family.levels;
  // The written levels replace the read ones, so the report shows what was sent without reading
  // the tab again.
  for (std::size_t i = 0; i < 8; ++i) levels[i] = buffers.levels[i];
  CReport report;
  ReportLevels(report, "levels", levels);
  report.Print(out, cl.json);
  return kExitDone;
}

}  // namespace

std::string ClockSettingText(int weekday, int month, int day, int year, int hour, int minute) {
  char text[50];
  // The weekday is unpadded, other fields have two digits, the year keeps only year - 2000, and
  // the seconds are always 00.
  std::snprintf(text, sizeof text, "SETDATE[%d.%02d-%02d-%02d]\r\nSETTIME[%02d:%02d:%02d]\r\n", weekday,
                month, day, year - 2000, hour, minute, 0);
  return text;
}

ExitCode RunSet(const CommandLine& cl, std::ostream& out, std::ostream& err) {
  // With no arguments what is empty, matches no subcommand and falls through to the usage failure.
  const std::string what = cl.args.empty() ? "" : cl.args[0];
  if (what == "unit-name") return SetUnitName(cl, out, err);
  if (what == "clock") return SetClock(cl, out, err);
  if (what == "network") return SetNetwork(cl, out, err);
  if (what == "rs232-mode" || what == "rs232" || what == "ir-mode") return SetRs232(cl, out, err, what);
  if (what == "sensor") return SetSensorChannel(cl, out, err);
  for (const auto& family : kOutputs)
    if (what == family.name) return SetOutput(cl, out, err, family);
  return Fail(err, kExitUsage,
              "set needs one of: unit-name, clock, network, rs232-mode, rs232, ir-mode, ir, rs232-out, trigger, sensor");
}

}  // namespace cv::cli
