// backup, diff and restore. The unit is read through the tabs' own read sequences and written
// through their own write requests, so the wire sees exactly what the tabs would send.
#include "cli/SettingsCommands.h"

#include <QJsonArray>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "cli/Report.h"
#include "cli/SetupRequests.h"
#include "cli/SetupSession.h"
#include "files/AtomicFile.h"
#include "protocol/Catalogue.h"
#include "protocol/SettingValues.h"
#include "protocol/settings/SettingsDocument.h"
#include "protocol/settings/SettingsTabs.h"
#include "protocol/settings/SettingsWrites.h"

namespace cv::cli {
namespace {

namespace fs = std::filesystem;

// Reads the tabs in the given order and stops at the first failure, returning its code with error
// filled.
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
  // Only the CV3100-or-not distinction is compared; file is null for backup, so backup never takes
  // this branch.
  if (file && file->Cv3100() != session.Cv3100()) {
    return Fail(err, kExitUsage, "model: the file is for a " + file->model + ", the unit is a " +
                                     session.Unit().deviceName + "; nothing was written");
  }
  // The tab list depends on the model, because SettingsTabs is given Cv3100().
  if (const ExitCode code = ReadTabs(session, SettingsTabs(session.Cv3100()), error); code != kExitDone) {
    return Fail(err, code, error);
  }
  // The document is built from the unit page's identity and the values of every tab, only after
  // all reads succeeded.
  settings = SettingsFromTabs(session.Unit(), session.Values());
  return kExitDone;
}

// Reads and checks a document file before any unit is touched.
ExitCode LoadDocument(const CommandLine& cl, const char* command, UnitSettings& settings, std::ostream& err) {
  // Exactly one argument, the path. The file is read in binary so the parser gets its bytes
  // unchanged.
  if (cl.args.size() != 1) return Fail(err, kExitUsage, std::string(command) + " needs one FILE");
  const std::string& path = cl.args[0];
  std::ifstream in(path, std::ios::binary);
  // An unreadable file is a file error; a file that does not parse is a usage error, with the path
  // in front of the parser's message.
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
  // Over TCP the name uses host and port; otherwise it uses the last path component of the serial
  // port, or "serial" when no port was given.
  std::string address = !cl.tcpHost.empty() ? cl.tcpHost + "_" + std::to_string(cl.tcpPort)
                                            : fs::path(cl.port.empty() ? std::string("serial") : cl.port).filename().string();
  std::string name = (s.unitName.empty() ? std::string("unit") : s.unitName) + "_" + address;
  // Any byte other than a letter, digit, '.', '-' or '_' becomes '_', so a unit "Hall 2" on
  // /dev/ttyUSB0 gives "Hall_2_ttyUSB0.json".
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') c = '_';
  return name + ".json";
}

}  // namespace

// Reads every settings tab and writes the document. Without -o it goes to out; with -o it is
// written atomically to the file, or into a folder under a name built from the unit.
ExitCode RunBackup(const CommandLine& cl, std::ostream& out, std::ostream& err) {
  if (!cl.args.empty()) return Fail(err, kExitUsage, "backup takes no arguments (-o FILE or -o FOLDER)");
  CSetupSession session(cl, err);
  UnitSettings settings;
  if (const ExitCode code = ConnectAndRead(session, settings, err); code != kExitDone) return code;
  const std::string json = SettingsToJson(settings);
  CReport report;
  report.Add("deviceName", "Device name", settings.model);
  report.Add("unitName", "Unit name", settings.unitName);
  // Without -o the document itself is the output, so no report is printed, even with --json.
  if (!cl.Has("-o")) {
    out << json;
    return kExitDone;
  }
  fs::path target = cl.Value("-o");
  std::error_code ec;
  // Only an existing directory gets a generated name; any other target, existing or not, is used
  // as the file path, and a failed check counts as not a directory.
  if (fs::is_directory(target, ec)) target /= BackupFileName(cl, settings);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(json.data());
  std::string reason;
  if (!WriteFileAtomically(target, {bytes, json.size()}, &reason)) {
    return Fail(err, kExitFileError, "cannot write " + target.string() + ": " + reason);
  }
  report.Add("file", "Saved to", target.string());
  // No label, so this row appears only in the JSON.
  report.Add("summary", "", QJsonValue(QString::fromStdString("saved " + target.filename().string())), "");
  report.Print(out, cl.json);
  return kExitDone;
}

// Compares the unit with a file. The file is loaded and checked before connecting; each difference
// then becomes a line and an entry of the "differences" array.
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
    // An empty key keeps these rows out of the JSON, which carries the same data in the array.
    report.Add("", c.label, QJsonValue(), "unit " + c.from + ", file " + c.to);
    list.append(QJsonObject{{"key", QString::fromStdString(c.key)}, {"label", QString::fromStdString(c.label)},
                            {"unit", JsonText(c.from)}, {"file", JsonText(c.to)}});
  }
  // An empty label keeps the array out of the lines.
  report.Add("differences", "", list, "");
  const std::string summary = changes.empty() ? "no differences" : std::to_string(changes.size()) + " differences";
  report.Add("summary", "Result", summary);
  report.Print(out, cl.json);
  return kExitDone;
}

// Writes a file's settings to the unit. It diffs the file against what was read, turns the changes
// into writes with CSettingsWritePlan, sends them in order, reads back and compares, then reports
// each change's outcome. With --dry-run it only collects the wire texts.
ExitCode RunRestore(const CommandLine& cl, std::ostream& out, std::ostream& err) {
  UnitSettings wanted;
  if (const ExitCode code = LoadDocument(cl, "restore", wanted, err); code != kExitDone) return code;
  const bool dryRun = cl.flags.count("--dry-run") != 0;
  const bool withNetwork = cl.flags.count("--with-network") != 0;
  const bool withName = cl.flags.count("--with-name") != 0;

  CSetupSession session(cl, err);
  UnitSettings current;
  if (const ExitCode code = ConnectAndRead(session, current, err, &wanted); code != kExitDone) return code;
  const auto changes = DiffSettings(current, wanted);
  TabValues& v = session.Values();
  // Outlives every request it hands the engine: the session has read the unit by now.
  const CSettingsWritePlan plan(current, wanted, changes, withName, withNetwork);
  const std::vector<SettingsWrite>& writes = plan.Writes();

  // What each change came to: filled in as the writes go.
  std::vector<std::string> outcome = plan.Skipped();

  CReport report;
  report.Add("deviceName", "Device name", current.model);
  QJsonArray wire;
  ExitCode result = kExitDone;
  std::string failure;
  // In a dry run nothing is sent: the write's wire texts are collected and its changes marked. A
  // real write returns false and keeps its code in result only when the request fails.
  const auto send = [&](const SettingsWrite& w) {
    if (dryRun) {
      for (const auto& c : w.wire) wire.append(QString::fromStdString(c));
      for (auto i : w.changes) outcome[i] = "would write";
      return true;
    }
    // Begin is applied to the tab values before the request, and the request completes when Done
    // holds for those values, the engine's idle state and whether the unit is restarting.
    w.Begin(v);
    const ExitCode code = session.Request(
        w.tab, w.id, w.wParam, w.lParam, [&] { return w.Done(v, session.EngineIdle(), session.Restarting()); }, failure);
    if (code != kExitDone) {
      for (auto i : w.changes) outcome[i] = "not known: the unit stopped answering while this was written";
      result = code;
      return false;
    }
    for (auto i : w.changes) outcome[i] = "written";
    return true;
  };
  // The network goes last: its apply restarts the unit, so the rest is read back before it.
  const bool network = !writes.empty() && writes.back().Network();
  // With no writes this is 0; otherwise it is all writes, or all but the last when that one is the
  // network write.
  const std::size_t beforeNetwork = writes.size() - (network ? 1 : 0);
  // The loop stops at the first failed send, and result then holds its code.
  for (std::size_t w = 0; w < beforeNetwork && result == kExitDone; ++w) {
    if (!send(writes[w])) break;
  }
  // Read-back needs real writes that all succeeded and at least one write before the network one.
  if (!dryRun && result == kExitDone && beforeNetwork > 0) {
    // Read back as the tabs would show it; the unit page's name was read back by the engine.
    result = ReadTabs(session, plan.TabsToReadBack(), failure);
    if (result == kExitDone) {
      // A written change still among the remaining differences shows what the unit now holds; one
      // that is gone counts as verified.
      const auto left = DiffSettings(SettingsFromTabs(session.Unit(), v), wanted);
      for (std::size_t i = 0; i < changes.size(); ++i) {
        if (outcome[i] != "written") continue;
        const auto still = std::find_if(left.begin(), left.end(), [&](const SettingChange& c) { return c.key == changes[i].key; });
        outcome[i] = still == left.end() ? "written, verified" : "written, but the unit shows " + still->from;
      }
    }
  }
  // The network write goes out only when everything before it succeeded; in a dry run send only
  // lists it, so its changes stay "would write".
  if (network && result == kExitDone && send(writes.back()) && !dryRun) {
    for (auto i : writes.back().changes) outcome[i] = "written; the unit restarts with it (not read back)";
  }

  QJsonArray list;
  int written = 0;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const auto& c = changes[i];
    // Every outcome starting with "written" counts, verified or not, including the network write.
    if (outcome[i].starts_with("written")) ++written;
    report.Add("", c.label, QJsonValue(), c.from + " -> " + c.to + "  " + outcome[i]);
    list.append(QJsonObject{{"key", QString::fromStdString(c.key)}, {"label", QString::fromStdString(c.label)},
                            {"unit", JsonText(c.from)}, {"file", JsonText(c.to)},
                            {"result", QString::fromStdString(outcome[i])}});
  }
  report.Add("settings", "", list, "");
  if (dryRun) {
    report.Add("wouldSend", "", wire, "");
    // Without --json the wire texts are also printed as lines, ahead of the report.
    if (!cl.json)
      for (const auto& c : wire) out << "would send: " << c.toString().toStdString() << "\n";
  }
  // Only a mismatch found on read-back breaks this; skipped, unread, network and dry-run changes
  // count as kept.
  const bool verifiedAll = std::all_of(outcome.begin(), outcome.end(), [](const std::string& o) {
    return !o.starts_with("written, but");
  });
  // A dry run counts writes, not changes, because one write can carry several changes.
  const std::string summary = dryRun ? (writes.empty() ? "unchanged" : "dry run: " + std::to_string(writes.size()) + " writes")
                              : written == 0 ? "unchanged"
                                             : "changed " + std::to_string(written);
  report.Add("summary", "Result", summary);
  report.Print(out, cl.json);
  // A failed write still prints the report first, then names on err the changes written before the
  // failure.
  if (result != kExitDone) {
    std::string names;
    for (std::size_t i = 0; i < changes.size(); ++i)
      if (outcome[i].starts_with("written")) names += (names.empty() ? "" : ", ") + changes[i].label;
    return Fail(err, result, failure + "; written before that: " + (names.empty() ? "nothing" : names));
  }
  // With every write sent, a setting the unit did not keep still ends with kExitLinkLost.
  if (!verifiedAll) return Fail(err, kExitLinkLost, "the unit did not keep every setting written");
  return kExitDone;
}

}  // namespace cv::cli
