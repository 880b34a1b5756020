#include "cli/CommandLine.h"

#include <cctype>
#include <cstdlib>

namespace cv::cli {
namespace {

// Command options that take a value.
const std::set<std::string> kValueOptions = {
    "--port", "--tcp", "--timeout", "--model", "-o", "--output", "--ip", "--mask", "--gateway",
    "--tcp-port", "--baud", "--data", "--parity", "--stop", "--flow", "--mode", "--video",
    "--audio", "--trigger", "--server", "--ca-file", "--device", "--firmware-version", "--date", "--jobs",
    "--log"};
const std::set<std::string> kFlagOptions = {"--rs232", "--json", "--trace", "--force", "--help",
                                            "-h", "--all-serial", "--version", "--reinstall",
                                            "--allow-older"};

bool ParseHostPort(const std::string& text, CommandLine& cl, std::string& error) {
  const auto colon = text.rfind(':');
  cl.tcpHost = text.substr(0, colon);
  if (colon != std::string::npos) {
    const std::string port = text.substr(colon + 1);
    char* end = nullptr;
    const long v = std::strtol(port.c_str(), &end, 10);
    if (port.empty() || *end != '\0' || v < 1 || v > 65535) {
      error = "--tcp: port '" + port + "' is not 1..65535";
      return false;
    }
    cl.tcpPort = static_cast<int>(v);
  }
  if (cl.tcpHost.empty()) {
    error = "--tcp needs a host";
    return false;
  }
  return true;
}

}  // namespace

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& argv, std::string& error) {
  CommandLine cl;
  for (std::size_t i = 0; i < argv.size(); ++i) {
    std::string arg = argv[i];
    if (arg.size() > 1 && arg[0] == '-' && !(arg.size() > 1 && std::isdigit(static_cast<unsigned char>(arg[1])))) {
      std::string value;
      bool hasValue = false;
      if (const auto eq = arg.find('='); eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
        hasValue = true;
      }
      // pack's firmware version was once spelt --version; after pack that spelling still names it,
      // anywhere else --version asks for the program's own.
      const std::string typed = arg;  // errors name the option as it was given
      if (arg == "--version" && cl.command == "pack") arg = "--firmware-version";
      if (kFlagOptions.count(arg)) {
        if (hasValue) {
          error = arg + " takes no value";
          return std::nullopt;
        }
        if (arg == "--rs232") cl.rs232 = true;
        else if (arg == "--json") cl.json = true;
        else if (arg == "--trace") cl.trace = true;
        else if (arg == "--all-serial") cl.allSerial = true;
        else cl.flags.insert(arg == "-h" ? "--help" : arg);
        continue;
      }
      if (!kValueOptions.count(arg)) {
        error = "unknown option " + arg;
        return std::nullopt;
      }
      if (!hasValue) {
        if (i + 1 >= argv.size()) {
          error = typed + " needs a value";
          return std::nullopt;
        }
        value = argv[++i];
      }
      if (arg == "--port") {
        cl.port = value;
      } else if (arg == "--tcp") {
        // Several units: checked when the list is read, so a file's errors name their line.
        if (value.find(',') != std::string::npos || value.starts_with("@")) {
          cl.tcpList = value;
          cl.tcpHost.clear();
        } else if (!ParseHostPort(value, cl, error)) {
          return std::nullopt;
        }
      } else if (arg == "--jobs") {
        char* end = nullptr;
        const long jobs = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || jobs < 1 || jobs > 256) {
          error = "--jobs: '" + value + "' is not 1..256";
          return std::nullopt;
        }
        cl.jobs = static_cast<int>(jobs);
      } else if (arg == "--log") {
        if (value.empty()) {
          error = "--log needs a file name";
          return std::nullopt;
        }
        cl.logPath = value;
      } else if (arg == "--timeout") {
        char* end = nullptr;
        cl.timeoutSeconds = std::strtod(value.c_str(), &end);
        if (value.empty() || *end != '\0' || !(cl.timeoutSeconds > 0) || cl.timeoutSeconds > 86400) {
          error = "--timeout: '" + value + "' is not a number of seconds";
          return std::nullopt;
        }
      } else {
        cl.values[arg == "--output" ? "-o" : arg] = value;
      }
      continue;
    }
    if (cl.command.empty()) {
      cl.command = arg;
    } else {
      cl.args.push_back(arg);
    }
  }
  if (!cl.port.empty() && (!cl.tcpHost.empty() || !cl.tcpList.empty())) {
    error = "--port and --tcp cannot be used together";
    return std::nullopt;
  }
  if (cl.allSerial && (!cl.port.empty() || !cl.tcpHost.empty() || !cl.tcpList.empty())) {
    error = "--all-serial cannot be used with --port or --tcp";
    return std::nullopt;
  }
  if (cl.rs232 && (!cl.tcpHost.empty() || !cl.tcpList.empty())) {
    error = "--rs232 is a serial link type; it cannot be used with --tcp";
    return std::nullopt;
  }
  return cl;
}

std::string UsageText() {
  // Laid out as help2man reads it (the man page is made from it): "Usage:" on one line, "Options:".
  return R"(Usage: cvctl [--port PATH | --tcp HOST[:PORT] | --tcp LIST | --all-serial] [OPTION]... COMMAND ...
Finds a Corvane CV3100 or CV3200 unit on a serial port or over TCP/IP, inspects, updates and
configures it; one COMMAND a run, on one unit or on many.

Options:
  --port PATH        try this serial port only (default: scan /dev/ttyACM0..14, /dev/ttyUSB0..14)
  --tcp HOST[:PORT]  connect over TCP/IP (port 23 by default)
  --rs232            direct RS-232 link (57600 baud) instead of USB (115200 baud)
  --timeout SECONDS  how long to look for the unit (default 15)
  --trace            print every command sent and reply received on stderr
  --json             machine-readable results on stdout
  --log FILE         save the run's conversation with the unit as a support log
  --version          print cvctl's version and exit
  --help             print this text and exit (after a command: that command's help)

Many units at once (info, flash and set only):
  --tcp A,B,...      several units, each HOST[:PORT]
  --tcp @FILE        the units listed in FILE, one HOST[:PORT] a line, '#' starts a comment
  --all-serial       every unit that answers on a serial port
  --jobs N           at most N units at a time (default 8)
  Each unit has its own connection; one unit's failure does not stop the others. A table of
  the results ends the run (--json: an array); the exit status is the worst unit's.

Commands:
  info                                  identity, versions, release date and clock
  flash FILE.znf [--force] [--reinstall] [--allow-older]
                                        update the firmware (refuses another model's file and
                                        an older version; skips a unit already up to date)
  inspect FILE.znf                      show a firmware file's header and check it
  fetch [--model CV3100|CV3200] [-o FILE] [--server URL] [--ca-file PEM]
                                        download the newest firmware file
  get network|rs232|ir|rs232-out|trigger|sensors|status
  set unit-name NAME
  set clock                             from this computer's clock
  set network --ip A.B.C.D --mask A.B.C.D --gateway A.B.C.D --tcp-port N
  set rs232-mode MODE
  set rs232 --baud N --data 7|8 --parity none|odd|even --stop 1|2 --flow none|hardware
  set ir-mode MODE
  set ir|rs232-out|trigger CHANNEL|all VOLTS
  set sensor CHANNEL --mode port|video|audio|trigger [--video V] [--audio V] [--trigger V]
  calibrate CHANNEL video|audio         find a sensor reference automatically
  defaults sensors                      every input back to Port Mode with default references
  pack IMAGE --device NAME --firmware-version V --date YYYY-MM-DD -o FILE.znf
                                        make a firmware file from an image
  doctor                                why a unit on a serial port is not found

Exit status: 0 done (also a unit already up to date), 1 unit not found, 2 usage or bad input,
3 link lost or no answer, 4 file or download error, 5 model mismatch refused, 6 older firmware
refused. For many units, from worst to best: 3, 4, 5, 6, 1, 2, 0.
)";
}

}  // namespace cv::cli
