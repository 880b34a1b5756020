#pragma once
// Splitting cvctl's arguments into the global options, the command and its own options.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace cv::cli {

struct CommandLine {
  // Global options.
  std::string port;      // --port PATH: this serial path only
  std::string tcpHost;   // --tcp HOST[:PORT]
  int tcpPort = 23;
  // Fleet: --tcp A,B,... or --tcp @FILE (kept as given, read by the fleet runner) and
  // --all-serial; the command then runs on every unit, at most jobs at once.
  std::string tcpList;
  bool allSerial = false;
  int jobs = 8;
  std::string logPath;   // --log FILE: the support log of this run
  bool rs232 = false;    // --rs232: the direct RS-232 link type
  bool json = false;
  bool trace = false;
  double timeoutSeconds = 15;

  std::string command;             // "info", "flash", "get", ...
  std::vector<std::string> args;   // positional arguments after the command
  std::map<std::string, std::string> values;  // command options with a value, by name ("--ip")
  std::set<std::string> flags;     // command flags ("--force")

  bool Fleet() const { return allSerial || !tcpList.empty(); }
  bool Has(const std::string& name) const { return values.count(name) != 0; }
  std::string Value(const std::string& name) const {
    auto it = values.find(name);
    return it == values.end() ? std::string() : it->second;
  }
};

// Options may stand anywhere; "--name=value" and "--name value" are both taken. Returns nothing
// with a message in error for unknown options, missing values or bad global values.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& argv, std::string& error);

std::string UsageText();

}  // namespace cv::cli
