/*
 * Runs one command on many units by starting a cvctl child per unit and merging what they return.
 * RunFleet first accepts or rejects the command, then builds the unit list. The list comes either
 * from probing every existing serial port with info or from parsing the --tcp list. It then runs
 * the command on those units through CFleetRunner while CFleetDisplay shows progress on stderr,
 * and prints the table or JSON. When --log is given, each child writes into a temporary folder,
 * and SaveFleetLog joins those logs into the one requested file.
 */
#include "cli/FleetCommand.h"

#include <QSaveFile>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/ExitCodes.h"
#include "cli/FleetDisplay.h"
#include "cli/FleetRunner.h"
#include "cli/FleetTargets.h"
#include "protocol/PrintableText.h"

namespace cv::cli {
namespace {

// What every unit's cvctl gets after its own --port or --tcp.
std::vector<std::string> ChildArgs(const CommandLine& cl, const std::string& command) {
  std::ostringstream timeout;
  timeout << cl.timeoutSeconds;
  // --json is passed to every child so its stdout is a JSON result that ReadResult can turn into
  // the unit's model and versions.
  std::vector<std::string> args = {"--timeout", timeout.str(), "--json"};
  if (cl.rs232) args.push_back("--rs232");
  args.push_back(command);
  for (const auto& a : cl.args) args.push_back(a);
  // Global options come first, then the command, its positional args, its name/value options, and
  // bare flags last; timeout 5, command set, args {x}, values {-o: d} gives "--timeout 5 --json
  // set x -o d".
  for (const auto& [name, value] : cl.values) {
    args.push_back(name);
    args.push_back(value);
  }
  for (const auto& flag : cl.flags) args.push_back(flag);
  return args;
}

std::vector<FleetOutcome> RunOn(const CommandLine& cl, const std::string& program,
                                const std::vector<std::string>& args, const std::vector<FleetUnit>& units,
                                const std::string& logDir, std::ostream& err, bool errIsTerminal) {
  CFleetRunner runner(program, args, cl.jobs, logDir);
  CFleetDisplay display(err, errIsTerminal, units);
  // The handler holds display by reference; this is sound because Run returns only after every
  // unit has ended.
  runner.onEvent = [&](const FleetEvent& e) { display.Show(e); };
  auto outcomes = runner.Run(units);
  display.Close();
  return outcomes;
}

// The units' logs in one file, each under a heading with its outcome.
bool SaveFleetLog(const std::string& path, const std::string& logDir, const std::vector<FleetOutcome>& outcomes,
                  std::string& error) {
  // QSaveFile writes aside and replaces path only on commit, so a failure part-way leaves any
  // earlier file as it was.
  QSaveFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly)) {
    error = "cannot write " + path + ": " + file.errorString().toStdString();
    return false;
  }
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    const std::string heading = "===== " + PrintableText(outcomes[i].unit) + " (exit " + std::to_string(outcomes[i].exitCode) + ") =====\n";
    file.write(heading.data(), static_cast<qint64>(heading.size()));
    // Index i finds the right log because outcomes come back in the units' order, the same index
    // the runner used for LogPathFor.
    std::ifstream in(CFleetRunner::LogPathFor(logDir, i), std::ios::binary);
    const std::string text = in ? std::string(std::istreambuf_iterator<char>(in), {}) : "(no log was written)\n";
    file.write(text.data(), static_cast<qint64>(text.size()));
    file.write("\n", 1);
  }
  if (!file.commit()) {
    error = "cannot write " + path + ": " + file.errorString().toStdString();
    return false;
  }
  return true;
}

}  // namespace

int RunFleet(const CommandLine& cl, const std::string& program, std::ostream& out, std::ostream& err,
             bool errIsTerminal) {
  const std::string& c = cl.command;
  if (c != "info" && c != "flash" && c != "set" && c != "backup" && c != "diff" && c != "restore") {
    return Fail(err, kExitUsage, "'" + c + "' runs on one unit; many units take info, flash, set, backup, diff and restore");
  }
  // Many units' backups cannot share one file: each goes into the folder, named for its unit.
  CommandLine each = cl;
  // Setting -o on the copy means every child is given an explicit folder, "." when the user named
  // none.
  if (c == "backup") {
    std::error_code ec;
    const std::string folder = cl.Has("-o") ? cl.Value("-o") : ".";
    if (!std::filesystem::is_directory(folder, ec)) {
      return Fail(err, kExitUsage, "backup of many units: -o names a folder ('" + folder + "' is none)");
    }
    each.values["-o"] = folder;
  }
  if (cl.trace) return Fail(err, kExitUsage, "--trace shows one unit's conversation; use --log with many units");

  std::vector<FleetUnit> units;
  if (cl.allSerial) {
    // Only ports where a unit answers take part: nothing is flashed or set on a port that
    // merely exists.
    const auto candidates = SerialCandidates();
    if (candidates.empty()) return Fail(err, kExitNotFound, "no serial ports (try 'cvctl doctor')");
    if (!cl.json) err << "looking for units on " << candidates.size() << " serial ports\n";
    // The probe drops the user's arguments and options so each port gets a plain info; timeout,
    // --rs232 and jobs still apply.
    CommandLine probe = cl;
    probe.args.clear();
    probe.values.clear();
    probe.flags.clear();
    std::ostringstream quiet;
    // No log folder, and stderr goes to a discarded stream, so the probe's failures stay out of
    // the user's view.
    const auto found = RunOn(probe, program, ChildArgs(probe, "info"), candidates, {}, quiet, false);
    for (std::size_t i = 0; i < found.size(); ++i)
      if (found[i].exitCode == kExitDone) units.push_back(candidates[i]);
    if (units.empty()) return Fail(err, kExitNotFound, "no unit answered on the serial ports (try 'cvctl doctor')");
  } else {
    std::string error;
    auto parsed = ParseTcpFleet(cl.tcpList, error);
    if (!parsed) return Fail(err, kExitUsage, error);
    units = std::move(*parsed);
  }

  // The folder exists only while logDir lives; QTemporaryDir removes it on destruction after
  // SaveFleetLog has copied the logs.
  std::unique_ptr<QTemporaryDir> logDir;
  if (!cl.logPath.empty()) {
    logDir = std::make_unique<QTemporaryDir>();
    if (!logDir->isValid()) return Fail(err, kExitFileError, "cannot make a folder for the units' logs");
  }
  // An empty path tells the runner to pass no --log to the children.
  const std::string logPath = logDir ? logDir->path().toStdString() : std::string();
  const auto outcomes = RunOn(cl, program, ChildArgs(each, c), units, logPath, err, errIsTerminal);
  if (cl.json) PrintFleetJson(out, outcomes);
  else PrintFleetTable(out, outcomes);
  int worst = WorstExitCode(outcomes);
  if (logDir) {
    std::string error;
    if (!SaveFleetLog(cl.logPath, logPath, outcomes, error)) {
      err << "cvctl: " << error << "\n";
      // A failed log save changes the status only when every unit succeeded; any unit's own
      // failure status is kept.
      if (worst == kExitDone) worst = kExitFileError;
    }
  }
  return worst;
}

}  // namespace cv::cli
