// backup, diff and restore. The unit is read through the tabs' own read sequences and written
// through their own write requests, so the wire sees exactly what the tabs would send.
#include "cli/SettingsCommands.h"

#include <QJsonArray>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>

#include "cli/Report.h"
#include "cli/SetupRequests.h"
#include "cli/SetupSession.h"
#include "files/AtomicFile.h"
#include "protocol/Catalogue.h"
#include "protocol/SettingValues.h"
#include "protocol/settings/SettingsDocument.h"

namespace cv::cli {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOutputSaveMnemonics[3] = {"SaveIRO", "SaveRSO", "SaveTRO"};
constexpr unsigned kOutputSaveOne[3] = {UM_SAVE_IRO, UM_SAVE_RSO, UM_SAVE_TRO};
constexpr int kOutputTabs[3] = {kTabIr, kTabRs232Out, kTabTrigger};
constexpr PerChannel<int> TabValues::*kOutputValues[3] = {&TabValues::ir, &TabValues::rs232Out, &TabValues::trigger};
constexpr std::array<bool, 8> TabValues::*kOutputSaved[3] = {&TabValues::irSaved, &TabValues::rs232OutSaved,
                                                             &TabValues::triggerSaved};

std::string UtcNow() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return buf;
}

std::string TrimmedName(std::string name) {
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
  return name;
}

// The document from what the tabs were told.
UnitSettings FromTabs(const UnitInfo& unit, const TabValues& v) {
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
  s.rs232Mode = v.rc.value_or(0);
  for (std::size_t i = 0; i < 5; ++i) s.line[i] = v.lineSettings[i].value_or(0);
  s.irMode = v.ic.value_or(0);
  for (std::size_t family = 0; family < 3; ++family)
    for (std::size_t ch = 0; ch < 8; ++ch) s.outputs[family][ch] = (v.*kOutputValues[family])[ch].value_or(0);
  for (std::size_t ch = 0; ch < 8; ++ch)
    s.sensors[ch] = {v.ssm[ch].value_or(0), v.asv[ch].value_or(0), v.asa[ch].value_or(0), v.tsm[ch].value_or(0)};
  return s;
}

// The tabs a model has whose values the document holds, in the tab host's order.
std::vector<int> SettingsTabs(bool cv3100) {
  if (cv3100) return {kTabNetwork, kTabRs232};
  return {kTabNetwork, kTabRs232, kTabIr, kTabRs232Out, kTabTrigger, kTabSensor};
}

ExitCode ReadTabs(CSetupSession& session, const std::vector<int>& tabs, std::string& error) {
  for (int tab : tabs)
    if (const ExitCode code = session.ReadTab(tab, error); code != kExitDone) return code;
  return kExitDone;
}

// Finds the unit and reads every tab the document holds. A file for the other model is refused
// as soon as the unit has said what it is, before any tab is read.
ExitCode ConnectAndRead(CSetupSession& session, UnitSettings& settings, std::ostream& err,
                        const UnitSettings* file = nullptr) {
  std::string error;
  if (const ExitCode code = Connected(session, err); code != kExitDone) return code;
  if (file && file->Cv3100() != session.Cv3100()) {
    return Fail(err, kExitUsage, "model: the file is for a " + file->model + ", the unit is a " +
                                     session.Unit().deviceName + "; nothing was written");
  }
  if (const ExitCode code = ReadTabs(session, SettingsTabs(session.Cv3100()), error); code != kExitDone) {
    return Fail(err, code, error);
  }
  settings = FromTabs(session.Unit(), session.Values());
  return kExitDone;
}

// Reads and checks a document file before any unit is touched.
ExitCode LoadDocument(const CommandLine& cl, const char* command, UnitSettings& settings, std::ostream& err) {
  if (cl.args.size() != 1) return Fail(err, kExitUsage, std::string(command) + " needs one FILE");
  const std::string& path = cl.args[0];
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(err, kExitFileError, "cannot read " + path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  auto parsed = SettingsFromJson(text, error);
  if (!parsed) return Fail(err, kExitUsage, path + ": " + error);
  settings = std::move(*parsed);
  return kExitDone;
}

// "Lobby_10.0.0.5_23.json": the unit's name and where it was reached, safe as a file name.
std::string BackupFileName(const CommandLine& cl, const UnitSettings& s) {
  std::string address = !cl.tcpHost.empty() ? cl.tcpHost + "_" + std::to_string(cl.tcpPort)
                                            : fs::path(cl.port.empty() ? std::string("serial") : cl.port).filename().string();
  std::string name = (s.unitName.empty() ? std::string("unit") : s.unitName) + "_" + address;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') c = '_';
  return name + ".json";
}

// One write the restore makes: the changes it carries, the commands the tab's request puts on
// the wire, and the request itself.
struct Write {
  std::vector<std::size_t> changes;  // into the diff
  std::vector<std::string> wire;
  std::function<ExitCode(std::string&)> send;
};

std::string Cmd(std::string_view text) { return std::string(text); }

}  // namespace

ExitCode RunBackup(const CommandLine& cl, std::ostream& out, std::ostream& err) {
  if (!cl.args.empty()) return Fail(err, kExitUsage, "backup takes no arguments (-o FILE or -o FOLDER)");
  CSetupSession session(cl, err);
  UnitSettings settings;
  if (const ExitCode code = ConnectAndRead(session, settings, err); code != kExitDone) return code;
  const std::string json = SettingsToJson(settings);
  CReport report;
  report.Add("deviceName", "Device name", settings.model);
  report.Add("unitName", "Unit name", settings.unitName);
  if (!cl.Has("-o")) {
    out << json;
    return kExitDone;
  }
  fs::path target = cl.Value("-o");
  std::error_code ec;
  if (fs::is_directory(target, ec)) target /= BackupFileName(cl, settings);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(json.data());
  std::string reason;
  if (!WriteFileAtomically(target, {bytes, json.size()}, &reason)) {
    return Fail(err, kExitFileError, "cannot write " + target.string() + ": " + reason);
  }
  report.Add("file", "Saved to", target.string());
  report.Add("summary", "", QJsonValue(QString::fromStdString("saved " + target.filename().string())), "");
  report.Print(out, cl.json);
  return kExitDone;
}

ExitCode RunDiff(const CommandLine& cl, std::ostream& out, std::ostream& err) {
  UnitSettings file;
  if (const ExitCode code = LoadDocument(cl, "diff", file, err); code != kExitDone) return code;
  CSetupSession session(cl, err);
  UnitSettings unit;
  if (const ExitCode code = ConnectAndRead(session, unit, err, &file); code != kExitDone) return code;
  const auto changes = DiffSettings(unit, file);
  CReport report;
  report.Add("deviceName", "Device name", unit.model);
  QJsonArray list;
  for (const auto& c : changes) {
    report.Add("", c.label, QJsonValue(), "unit " + c.from + ", file " + c.to);
    list.append(QJsonObject{{"key", QString::fromStdString(c.key)}, {"label", QString::fromStdString(c.label)},
                            {"unit", JsonText(c.from)}, {"file", JsonText(c.to)}});
  }
  report.Add("differences", "", list, "");
  const std::string summary = changes.empty() ? "no differences" : std::to_string(changes.size()) + " differences";
  report.Add("summary", "Result", summary);
  report.Print(out, cl.json);
  return kExitDone;
}

ExitCode RunRestore(const CommandLine& cl, std::ostream& out, std::ostream& err) {
  UnitSettings wanted;
  if (const ExitCode code = LoadDocument(cl, "restore", wanted, err); code != kExitDone) return code;
  const bool dryRun = cl.flags.count("--dry-run") != 0;
  const bool withNetwork = cl.flags.count("--with-network") != 0;
  const bool withName = cl.flags.count("--with-name") != 0;

  // Handed to the engine with the requests: declared before the session so they outlive it.
  RequestBuffers buffers;
  std::int32_t levels[3][8] = {};
  CSetupSession session(cl, err);
  UnitSettings current;
  if (const ExitCode code = ConnectAndRead(session, current, err, &wanted); code != kExitDone) return code;
  const auto changes = DiffSettings(current, wanted);
  const bool cv3100 = wanted.Cv3100();
  TabValues& v = session.Values();

  // What each change came to: filled in as the writes go.
  std::vector<std::string> outcome(changes.size());
  const auto changed = [&](std::string_view prefix) {
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < changes.size(); ++i)
      if (changes[i].key.starts_with(prefix)) at.push_back(i);
    return at;
  };
  const auto idle = [&session] { return session.EngineIdle(); };
  std::vector<Write> writes;
  CommandBuffer cmd;
  ValueBuffer value;

  // The unit page's name, then the tabs in their order; the network last, as its apply
  // restarts the unit.
  if (auto name = changed("unitName"); !name.empty()) {
    if (!withName) {
      outcome[name[0]] = "not written (needs --with-name)";
    } else {
      wanted.unitName.copy(buffers.unitName, kUnitNameLength);
      writes.push_back({name, {Cmd(FormatTextValue(cmd, "SaveUN", UnitNameValue(value, buffers.unitName))), "(ReadUN)"},
                        [&](std::string& error) {
                          return session.Request(-1, UM_SAVE_UNIT_NAME, PassBuffer(buffers.unitName), 0, idle, error);
                        }});
    }
  }
  if (auto rc = changed("rs232.controlMode"); !rc.empty()) {
    writes.push_back({rc, {Cmd(FormatDecimalValue(cmd, "SaveRC", wanted.rs232Mode))}, [&](std::string& error) {
                        return session.Request(kTabRs232, UM_SAVE_RC, static_cast<WParam>(wanted.rs232Mode), 0, idle, error);
                      }});
  }
  std::vector<std::size_t> line;
  for (auto i : changed("rs232.")) if (changes[i].key != "rs232.controlMode") line.push_back(i);
  if (!line.empty()) {
    // The tab offers the line settings only in these modes.
    const bool offered = cv3100 ? Rs232ControlModeName(wanted.rs232Mode, true) == "LX740 Mode" : wanted.rs232Mode != 0;
    if (!offered) {
      for (auto i : line) outcome[i] = std::string("not written (the line settings apply only in ") +
                                       (cv3100 ? "LX740 Mode" : "a mode other than Port Mode") + ")";
    } else {
      Write w{line, {}, [&](std::string& error) {
                v.lineSaved = {};
                return session.Request(kTabRs232, UM_SAVE_RS232_PROPS, PassBuffer(buffers.rs232), 0,
                                       [&] { return v.lineSaved[4] && session.EngineIdle(); }, error);
              }};
      for (std::size_t i = 0; i < 5; ++i) {
        buffers.rs232[i] = static_cast<std::uint8_t>(wanted.line[i]);
        w.wire.push_back(Cmd(FormatDecimalValue(cmd, "SaveR" + std::to_string(i + 1), wanted.line[i])));
      }
      w.wire.push_back("(AppMRP)");
      writes.push_back(std::move(w));
    }
  }
  if (auto ic = changed("ir.controlMode"); !ic.empty()) {
    writes.push_back({ic, {Cmd(FormatDecimalValue(cmd, "SaveIC", wanted.irMode))}, [&](std::string& error) {
                        return session.Request(kTabRs232, UM_SAVE_IC, static_cast<WParam>(wanted.irMode), 0, idle, error);
                      }});
  }
  for (std::size_t family = 0; family < 3 && !cv3100; ++family) {
    for (std::size_t ch = 0; ch < 8; ++ch) levels[family][ch] = wanted.outputs[family][ch];
    const std::string prefix = std::string("outputs.") + (family == 0 ? "ir" : family == 1 ? "rs232" : "trigger") + "[";
    for (std::size_t ch = 0; ch < 8; ++ch) {
      auto one = changed(prefix + std::to_string(ch + 1) + "]");
      if (one.empty()) continue;
      writes.push_back({one, {Cmd(FormatChannelWrite3(cmd, kOutputSaveMnemonics[family], static_cast<int>(ch) + 1, levels[family][ch]))},
                        [&, family, ch](std::string& error) {
                          auto& saved = v.*kOutputSaved[family];
                          saved = {};
                          return session.Request(kOutputTabs[family], kOutputSaveOne[family], static_cast<WParam>(ch),
                                                 reinterpret_cast<LParam>(levels[family]),
                                                 [&] { return saved[ch] && session.EngineIdle(); }, error);
                        }});
    }
  }
  for (std::size_t ch = 0; ch < 8 && !cv3100; ++ch) {
    auto one = changed("sensors[" + std::to_string(ch + 1) + "]");
    if (one.empty()) continue;
    const SensorChannel& c = wanted.sensors[ch];
    buffers.sensor[ch] = {c.mode, c.video, c.audio, c.trigger};
    const int n = static_cast<int>(ch) + 1;
    writes.push_back({one,
                      {Cmd(FormatChannelWrite2(cmd, "SaveASV", n, c.video)), Cmd(FormatChannelWrite2(cmd, "SaveASA", n, c.audio)),
                       Cmd(FormatChannelWrite2(cmd, "SaveTSM", n, c.trigger)), Cmd(FormatChannelWrite2(cmd, "SaveSSM", n, c.mode))},
                      [&, ch](std::string& error) {
                        v.ssmSaved = {};
                        return session.Request(kTabSensor, UM_SAVE_SENSOR, static_cast<WParam>(ch),
                                               reinterpret_cast<LParam>(&buffers.sensor[ch]), [&] { return v.ssmSaved[ch]; },
                                               error);
                      }});
  }
  if (auto net = changed("network."); !net.empty()) {
    if (!withNetwork) {
      for (auto i : net) outcome[i] = "not written (needs --with-network)";
    } else {
      NetworkSettings& n = buffers.network;
      std::copy(current.mac.begin(), current.mac.end(), n.macAddress);
      std::copy(wanted.ip.begin(), wanted.ip.end(), n.ipAddress);
      std::copy(wanted.mask.begin(), wanted.mask.end(), n.subnetMask);
      std::copy(wanted.gateway.begin(), wanted.gateway.end(), n.gateway);
      n.tcpPort = static_cast<std::uint16_t>(wanted.tcpPort);
      writes.push_back({net,
                        {Cmd(FormatTextValue(cmd, "SaveIP", HexValue(value, n.ipAddress, 4))),
                         Cmd(FormatTextValue(cmd, "SaveSM", HexValue(value, n.subnetMask, 4))),
                         Cmd(FormatTextValue(cmd, "SaveDG", HexValue(value, n.gateway, 4))),
                         Cmd(FormatTextValue(cmd, "SavePT", PortValue(value, n.tcpPort))), "(AppNET)"},
                        [&](std::string& error) {
                          v.networkSaved = {};
                          return session.Request(kTabNetwork, UM_SAVE_NETWORK, PassBuffer(&buffers.network), 0,
                                                 [&] { return v.networkSaved[3] && session.Restarting(); }, error);
                        }});
    }
  }

  CReport report;
  report.Add("deviceName", "Device name", current.model);
  QJsonArray wire;
  ExitCode result = kExitDone;
  std::string failure;
  const auto send = [&](const Write& w) {
    if (dryRun) {
      for (const auto& c : w.wire) wire.append(QString::fromStdString(c));
      for (auto i : w.changes) outcome[i] = "would write";
      return true;
    }
    if (const ExitCode code = w.send(failure); code != kExitDone) {
      for (auto i : w.changes) outcome[i] = "not known: the unit stopped answering while this was written";
      result = code;
      return false;
    }
    for (auto i : w.changes) outcome[i] = "written";
    return true;
  };
  // The network goes last: its apply restarts the unit, so the rest is read back before it.
  const bool network = !writes.empty() && changes[writes.back().changes[0]].key.starts_with("network.");
  const std::size_t beforeNetwork = writes.size() - (network ? 1 : 0);
  std::set<int> tabs;
  for (std::size_t w = 0; w < beforeNetwork && result == kExitDone; ++w) {
    if (!send(writes[w])) break;
    const std::string& key = changes[writes[w].changes[0]].key;
    if (key.starts_with("rs232.") || key.starts_with("ir.")) tabs.insert(kTabRs232);
    else if (key.starts_with("outputs.ir")) tabs.insert(kTabIr);
    else if (key.starts_with("outputs.rs232")) tabs.insert(kTabRs232Out);
    else if (key.starts_with("outputs.trigger")) tabs.insert(kTabTrigger);
    else if (key.starts_with("sensors")) tabs.insert(kTabSensor);
  }
  if (!dryRun && result == kExitDone && beforeNetwork > 0) {
    // Read back as the tabs would show it; the unit page's name was read back by the engine.
    result = ReadTabs(session, {tabs.begin(), tabs.end()}, failure);
    if (result == kExitDone) {
      const auto left = DiffSettings(FromTabs(session.Unit(), v), wanted);
      for (std::size_t i = 0; i < changes.size(); ++i) {
        if (outcome[i] != "written") continue;
        const auto still = std::find_if(left.begin(), left.end(), [&](const SettingChange& c) { return c.key == changes[i].key; });
        outcome[i] = still == left.end() ? "written, verified" : "written, but the unit shows " + still->from;
      }
    }
  }
  if (network && result == kExitDone && send(writes.back()) && !dryRun) {
    for (auto i : writes.back().changes) outcome[i] = "written; the unit restarts with it (not read back)";
  }

  QJsonArray list;
  int written = 0;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const auto& c = changes[i];
    if (outcome[i].starts_with("written")) ++written;
    report.Add("", c.label, QJsonValue(), c.from + " -> " + c.to + "  " + outcome[i]);
    list.append(QJsonObject{{"key", QString::fromStdString(c.key)}, {"label", QString::fromStdString(c.label)},
                            {"unit", JsonText(c.from)}, {"file", JsonText(c.to)},
                            {"result", QString::fromStdString(outcome[i])}});
  }
  report.Add("settings", "", list, "");
  if (dryRun) {
    report.Add("wouldSend", "", wire, "");
    if (!cl.json)
      for (const auto& c : wire) out << "would send: " << c.toString().toStdString() << "\n";
  }
  const bool verifiedAll = std::all_of(outcome.begin(), outcome.end(), [](const std::string& o) {
    return !o.starts_with("written, but");
  });
  const std::string summary = dryRun ? (writes.empty() ? "unchanged" : "dry run: " + std::to_string(writes.size()) + " writes")
                              : written == 0 ? "unchanged"
                                             : "changed " + std::to_string(written);
  report.Add("summary", "Result", summary);
  report.Print(out, cl.json);
  if (result != kExitDone) {
    std::string names;
    for (std::size_t i = 0; i < changes.size(); ++i)
      if (outcome[i].starts_with("written")) names += (names.empty() ? "" : ", ") + changes[i].label;
    return Fail(err, result, failure + "; written before that: " + (names.empty() ? "nothing" : names));
  }
  if (!verifiedAll) return Fail(err, kExitLinkLost, "the unit did not keep every setting written");
  return kExitDone;
}

}  // namespace cv::cli
