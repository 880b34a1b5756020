// info and get: what the unit page and the tabs would show.
#include <cstdio>

#include "cli/Report.h"
#include "cli/TabReports.h"
#include "cli/SetupCommands.h"
#include "cli/SetupSession.h"
#include "protocol/SettingValues.h"
#include "protocol/Catalogue.h"
#include "protocol/SensorCalibration.h"

namespace cv::cli {
namespace {

// Turns the unit's hex text into four bytes and formats them as an IPv4 address; a missing value
// is passed as an empty string.
std::string HexAddress(const std::optional<std::string>& text) {
  std::uint8_t bytes[4];
  HexToBytes(text.value_or(""), bytes, 4);
  return FormatIPv4(bytes);
}

// The same for a six-byte MAC address, printed as colon-separated upper-case hex pairs.
std::string MacText(const std::optional<std::string>& text) {
  std::uint8_t bytes[6];
  HexToBytes(text.value_or(""), bytes, 6);
  char buf[24];
  std::snprintf(buf, sizeof buf, "%02X:%02X:%02X:%02X:%02X:%02X", bytes[0], bytes[1], bytes[2],
                bytes[3], bytes[4], bytes[5]);
  return buf;
}

// Only trailing spaces, CR, LF and NUL are cut, and leading ones stay: "Hall  \r\n" gives "Hall".
std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\n' || s.back() == '\0'))
    s.pop_back();
  return s;
}


// Builds one line and one JSON object for each of the eight channels. The signal flag is bit i of
// the status byte for channel i, and it counts only when the mode is above 0.
void ReportSensors(CReport& report, const TabValues& v) {
  const std::uint8_t status = SensorStatusByte(v.sensorStatus.value_or(""));
  QJsonArray channels;
  for (int i = 0; i < 8; ++i) {
    const auto at = static_cast<std::size_t>(i);
    const int mode = v.ssm[at].value_or(-1);
    // For i = 2 (I/O 3) the bit is 0x04. Mode 0 and an unread mode (-1) never show a signal.
    const bool detects = mode > 0 && (status & (1u << i));
    const std::string text = std::string(kSensorModes.NameAt(mode)) + ", video " +
                             FormatLevel(v.asv[at].value_or(0)) + " V, audio " +
                             FormatLevel(v.asa[at].value_or(0)) + " V, trigger " +
                             FormatLevel(v.tsm[at].value_or(0)) + " V" +
                             (mode > 0 ? (detects ? ", signal" : ", no signal") : "");
    report.Add("", "I/O " + std::to_string(i + 1), QJsonValue(), text);
    QJsonObject c;
    c.insert("mode", QString::fromStdString(std::string(kSensorModes.NameAt(mode))));
    // Levels are tenths of a volt, so 25 becomes 2.5; an unread level gives 0.
    c.insert("video", v.asv[at].value_or(0) / 10.0);
    c.insert("audio", v.asa[at].value_or(0) / 10.0);
    c.insert("trigger", v.tsm[at].value_or(0) / 10.0);
    c.insert("signal", detects);
    channels.append(c);
  }
  report.Add("channels", "", channels, "");
}

}  // namespace

// Only connects and reports the unit page's identity; no tab is read.
ExitCode RunInfo(const CommandLine& cl, std::ostream& out, std::ostream& err) {
  CSetupSession session(cl, err);
  std::string error;
  if (const ExitCode code = session.Connect(error); code != kExitDone) {
    return Fail(err, code, error);
  }
  const UnitInfo& u = session.Unit();
  CReport report;
  report.Add("deviceName", "Device name", u.deviceName);
  // The unit name and clock are trimmed; the other texts are shown as read.
  report.Add("unitName", "Unit name", Trimmed(u.unitName));
  report.Add("bootloaderVersion", "Boot loader version", u.bootloaderVersion);
  report.Add("firmwareVersion", "Firmware version", u.firmwareVersion);
  report.Add("fpgaVersion", "FPGA version", u.fpgaVersion);
  report.Add("releaseDate", "Release date", u.releaseDate);
  report.Add("clock", "Unit clock", Trimmed(u.clock));
  report.Add("mode", "Running", u.bootLoader ? "boot loader" : "application");
  report.Add("location", "Found", u.place);
  report.Print(out, cl.json);
  return kExitDone;
}

ExitCode RunGet(const CommandLine& cl, std::ostream& out, std::ostream& err) {
  static const std::map<std::string, int> kTabs = {
      {"network", kTabNetwork}, {"rs232", kTabRs232},     {"ir", kTabIr},
      {"rs232-out", kTabRs232Out}, {"trigger", kTabTrigger}, {"sensors", kTabSensor},
      {"status", kTabStatus}};
  // An unknown or missing tab word fails with usage before anything is connected.
  if (cl.args.size() != 1 || !kTabs.count(cl.args[0])) {
    err << "cvctl: get needs one of: network, rs232, ir, rs232-out, trigger, sensors, status\n";
    return kExitUsage;
  }
  const int tab = kTabs.at(cl.args[0]);
  CSetupSession session(cl, err);
  std::string error;
  if (const ExitCode code = session.Connect(error); code != kExitDone) {
    return Fail(err, code, error);
  }
  // A CV3100 refuses every tab whose constant lies from kTabIr to kTabSensor, so this check
  // depends on those constants' numeric order.
  if (session.Cv3100() && tab >= kTabIr && tab <= kTabSensor) {
    return Fail(err, kExitUsage, "a CV3100 has no '" + cl.args[0] + "' settings");
  }
  if (const ExitCode code = session.ReadTab(tab, error); code != kExitDone) {
    return Fail(err, code, error);
  }
  TabValues& v = session.Values();
  // For sensors, one more status notification is awaited after the read, so the signal flags come
  // from a status that arrived after it.
  if (tab == kTabSensor) {
    const int seen = v.sensorStatusCount;
    session.Wait([&] { return v.sensorStatusCount > seen; }, error);
  }
  CReport report;
  switch (tab) {
    case kTabNetwork:
      report.Add("mac", "MAC address", MacText(v.mac));
      report.Add("ip", "Host IP address", HexAddress(v.ip));
      report.Add("mask", "Subnet mask", HexAddress(v.mask));
      report.Add("gateway", "Router IP address", HexAddress(v.gateway));
      // PortFromHex turns the tab's hex text into the port: a number in the JSON, decimal text in
      // the line.
      report.Add("tcpPort", "TCP port", QJsonValue(PortFromHex(v.port.value_or(""))),
                 std::to_string(PortFromHex(v.port.value_or(""))));
      break;
    case kTabRs232: ReportRs232(report, session.Cv3100(), v); break;
    case kTabIr: ReportLevels(report, "levels", v.ir); break;
    case kTabRs232Out: ReportLevels(report, "levels", v.rs232Out); break;
    case kTabTrigger: ReportLevels(report, "levels", v.trigger); break;
    case kTabSensor: ReportSensors(report, v); break;
    // The status tab: a CV3100 shows six ports and Relay1; other models show eight ports, Relay2
    // and the IR sensor.
    default: {
      const int ports = session.Cv3100() ? 6 : 8;
      std::vector<std::string> texts;
      std::vector<QJsonValue> json;
      for (const auto& t : v.ios) {
        // Ports that were not read show as "None"; AddChannels keeps only the first ports entries.
        texts.push_back(t.value_or("None"));
        json.push_back(JsonText(t.value_or("None")));
      }
      report.AddChannels("ports", texts, json, ports);
      // On means the decimal text parses to a value other than 0; missing text is parsed as an
      // empty string.
      const auto onOff = [](const std::optional<std::string>& t) { return ParseDecimal(t.value_or("")) != 0; };
      report.Add("relay1", "Relay1", QJsonValue(onOff(v.relay1)), onOff(v.relay1) ? "ON" : "OFF");
      if (!session.Cv3100()) {
        report.Add("relay2", "Relay2", QJsonValue(onOff(v.relay2)), onOff(v.relay2) ? "ON" : "OFF");
        report.Add("irSensor", "IR Sensor", QJsonValue(onOff(v.irSensor)),
                   onOff(v.irSensor) ? "Active" : "Disable");
      }
      break;
    }
  }
  report.Print(out, cl.json);
  return kExitDone;
}

}  // namespace cv::cli
