/*
 * Holds the run's support log in one file-local pointer set through SetRunLog, and sends traffic,
 * status lines and the unit's identity to it. With --trace, traffic and status also go to err.
 * While the pointer is null, nothing is logged.
 */
#include "cli/RunLog.h"

#include "cli/UnitLinks.h"
#include "protocol/PrintableText.h"

namespace cv::cli {
namespace {
CSupportLog* g_runLog = nullptr;
}  // namespace

CSupportLog* RunLog() { return g_runLog; }
void SetRunLog(CSupportLog* log) { g_runLog = log; }

EngineTraceHook RunTraceHook(const CommandLine& cl, std::ostream& err) {
  CSupportLog* log = g_runLog;
  if (!cl.trace && !log) return {};
  EngineTraceHook printer = cl.trace ? TracePrinter(err) : EngineTraceHook();
  // The lambda copies the printer and the log pointer, so later SetRunLog calls do not reach a
  // hook already made.
  return [printer, log](TraceDirection direction, std::string_view bytes) {
    if (printer) printer(direction, bytes);
    if (log) log->Traffic(direction, bytes);
  };
}

void RunStatus(const CommandLine& cl, std::ostream& err, const std::string& text) {
  if (cl.trace) err << "status: " << PrintableText(text) << "\n";
  if (g_runLog) g_runLog->Status(text);
}

void RunUnit(const std::string& deviceName, const std::string& unitName, const std::string& bootVersion,
             const std::string& appVersion, const std::string& releaseDate) {
  if (!g_runLog) return;
  std::string id = deviceName.empty() ? std::string("(device name not read)") : deviceName;
  // Trailing spaces are cut; an empty or all-blank name adds nothing, and "Hall  " gives "
  // 'Hall'".
  const auto end = unitName.find_last_not_of(' ');
  if (end != std::string::npos) id += " '" + unitName.substr(0, end + 1) + "'";
  if (!bootVersion.empty()) id += ", boot loader " + bootVersion;
  if (!appVersion.empty()) id += ", firmware " + appVersion;
  if (!releaseDate.empty()) id += " of " + releaseDate;
  g_runLog->SetUnit(id);
}

}  // namespace cv::cli
