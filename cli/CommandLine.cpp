/*
 * Turns cvctl's argument words into a CommandLine through CLI11: global options, at most one
 * command word, that command's own options and its plain arguments. ParseCommandLine splits off
 * everything after "--", then moves command options that stand before the command word to just
 * behind it, builds a CLI11 app from the global options and the per-command table, and parses.
 * Values and flags reach the CommandLine through callbacks during the parse. Leftover words, plain
 * words without a command and conflicting link options each end the parse with one message in
 * cvctl's own words.
 */
#include "cli/CommandLine.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdlib>

namespace cv::cli {
namespace {

// A command's own options. A value is kept under its first long name ("-o" for -o/--output); a
// flag under its name. Several spellings of one option are given comma-separated, as CLI11 takes
// them.
struct CommandOptions {
  const char* name;
  // First the CLI11 spellings, then the key that CommandLine::values stores the value under. A
  // repeated option keeps its last value, because every option defaults to TakeLast.
  std::vector<std::pair<const char*, const char*>> values;  // {spellings, key}
  // Each flag is recorded by inserting this exact spelling into CommandLine::flags.
  std::vector<const char*> flags;
};

// Built once, on first use. Only words in this table become commands, so any other first plain
// word is reported as an unknown command.
const std::vector<CommandOptions>& Commands() {
  static const std::vector<CommandOptions> commands = {
      {"info", {}, {}},
      {"flash", {}, {"--force", "--reinstall", "--allow-older", "--dry-run"}},
      {"inspect", {}, {}},
      {"fetch",
       {{"--model", "--model"}, {"-o,--output", "-o"}, {"--server", "--server"}, {"--ca-file", "--ca-file"}},
       {}},
      {"get", {}, {}},
      {"set",
       {{"--ip", "--ip"}, {"--mask", "--mask"}, {"--gateway", "--gateway"}, {"--tcp-port", "--tcp-port"},
        {"--baud", "--baud"}, {"--data", "--data"}, {"--parity", "--parity"}, {"--stop", "--stop"},
        {"--flow", "--flow"}, {"--mode", "--mode"}, {"--video", "--video"}, {"--audio", "--audio"},
        {"--trigger", "--trigger"}},
       {}},
      {"calibrate", {}, {}},
      {"defaults", {}, {}},
      // The firmware version was once spelt --version after pack; that spelling still names it
      // there, and only there.
      {"pack",
       {{"--device", "--device"}, {"--firmware-version,--version", "--firmware-version"},
        {"--date", "--date"}, {"-o,--output", "-o"}},
       {}},
      {"doctor", {}, {}},
      {"backup", {{"-o,--output", "-o"}}, {}},
      {"diff", {}, {}},
      {"restore", {}, {"--dry-run", "--with-network", "--with-name"}},
      {"help", {}, {}},
  };
  return commands;
}

bool ParseHostPort(const std::string& text, CommandLine& cl, std::string& error) {
  const auto colon = text.rfind(':');
  cl.tcpHost = text.substr(0, colon);
  if (colon != std::string::npos) {
    const std::string port = text.substr(colon + 1);
    char* end = nullptr;
    // end must reach the terminator, so "23a" fails. Leading blanks or a '+' that strtol accepts
    // still go on to the range test.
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

// CLI11's messages, said the way the rest of cvctl says them, each naming the argument.
std::string UsageError(const CLI::ParseError& e) {
  const std::string what = e.what();
  // The option's name stands ahead of this phrase; if it is given without dashes, "--" is put in
  // front, so a value given to a flag reads "--force takes no value".
  if (const auto at = what.find(" was given a disallowed flag override"); at != std::string::npos) {
    const std::string name = what.substr(0, at);
    return (name.starts_with("-") ? name : "--" + name) + " takes no value";
  }
  // The text before the first colon is taken as the option's name, giving "<name> needs a value".
  // A message with no colon, like any other message, passes through unchanged.
  if (what.ends_with(" missing")) {
    if (const auto colon = what.find(':'); colon != std::string::npos) return what.substr(0, colon) + " needs a value";
  }
  return what;
}

// Names the first leftover word. An option-like word is cut at '=', so "--colour=red" reports
// "unknown option --colour". A plain word is an unknown command when no command was parsed, and an
// unexpected argument after one.
std::string ExtraError(const std::string& extra, bool commandGiven) {
  if (extra.starts_with("-")) return "unknown option " + extra.substr(0, extra.find('='));
  if (!commandGiven) return "unknown command '" + extra + "'";
  return "unexpected argument '" + extra + "'";
}

// Fills tcpHost/tcpPort or tcpList before the conflict checks, because those checks read the
// fields and not the raw --tcp text.
bool CheckGlobals(CommandLine& cl, const std::string& tcp, std::string& error) {
  if (!tcp.empty()) {
    // Several units: checked when the list is read, so a file's errors name their line.
    if (tcp.find(',') != std::string::npos || tcp.starts_with("@")) {
      cl.tcpList = tcp;
    } else if (!ParseHostPort(tcp, cl, error)) {
      return false;
    }
  }
  // The link choices exclude one another: --port with --tcp, --all-serial with either, and --rs232
  // with --tcp. The first failing check wins, so "--port X --tcp h --all-serial" reports the
  // --port/--tcp conflict.
  if (!cl.port.empty() && (!cl.tcpHost.empty() || !cl.tcpList.empty())) {
    error = "--port and --tcp cannot be used together";
    return false;
  }
  if (cl.allSerial && (!cl.port.empty() || !cl.tcpHost.empty() || !cl.tcpList.empty())) {
    error = "--all-serial cannot be used with --port or --tcp";
    return false;
  }
  if (cl.rs232 && (!cl.tcpHost.empty() || !cl.tcpList.empty())) {
    error = "--rs232 is a serial link type; it cannot be used with --tcp";
    return false;
  }
  return true;
}

// Whether the option spelt name (without "=value") takes a value, looked up in app or in one of
// its commands; nullopt when none knows it.
std::optional<bool> TakesValue(CLI::App& app, const std::string& name) {
  // Global options are looked up first, so a spelling shared with a command option counts as
  // global. get_expected_min() is 0 for a flag and at least 1 for an option that needs a value.
  if (const CLI::Option* o = app.get_option_no_throw(name)) return o->get_expected_min() > 0;
  // Searches every command's options, not only those of the command that follows; the first
  // command in table order that knows the spelling decides the answer.
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
    if (const CLI::Option* o = sub->get_option_no_throw(name)) return o->get_expected_min() > 0;
  return std::nullopt;
}

// Command options have always been taken before their command too ("--force flash FILE"). They
// are moved behind the command's word, so the command checks them as its own.
std::vector<std::string> CommandOptionsBehindTheCommand(CLI::App& app, std::vector<std::string> words) {
  // Collects the command options in their given order; they are put back as one block.
  std::vector<std::string> moved;
  std::size_t i = 0;
  // Scans only the leading run of words that start with '-'. The first word that does not is taken
  // as the command word, and nothing after it moves.
  while (i < words.size() && words[i].starts_with("-")) {
    const std::string& word = words[i];
    const std::string name = word.substr(0, word.find('='));
    const auto value = TakesValue(app, name);
    // An option that takes a value and has no "=" spans two words, with its value in the next one.
    // A flag, an "--opt=v" word or an unknown word spans one.
    const std::size_t span = value && *value && word.find('=') == std::string::npos ? 2 : 1;
    // Clamped so that a value option standing last, without its value, moves alone and nothing
    // past the end is read.
    const std::size_t end = std::min(i + span, words.size());
    // Known, but not a global option, so it is a command option. It is cut out and i stays put,
    // because the next word has slid into place. "--force --port /dev/ttyACM0 flash f.znf" becomes
    // "--port /dev/ttyACM0 flash --force f.znf".
    if (value && app.get_option_no_throw(name) == nullptr) {
      moved.insert(moved.end(), words.begin() + static_cast<std::ptrdiff_t>(i), words.begin() + static_cast<std::ptrdiff_t>(end));
      words.erase(words.begin() + static_cast<std::ptrdiff_t>(i), words.begin() + static_cast<std::ptrdiff_t>(end));
    } else {
      // Global and unknown options stay where they are. A global option's value word is skipped
      // with it, so a value that starts with '-' is not read as an option.
      i = end;
    }
  }
  // Put back right after the command word. With no command word they go to the end, where nothing
  // at the top level knows them and they are reported as unknown options.
  if (i < words.size()) words.insert(words.begin() + static_cast<std::ptrdiff_t>(i) + 1, moved.begin(), moved.end());
  else words.insert(words.end(), moved.begin(), moved.end());
  return words;
}

}  // namespace

// Returns the filled CommandLine, or nullopt with error holding one message; the first problem
// found ends the parse. The order is fixed: split at "--", move command options, parse, check
// leftovers, place the plain words, then check the link options.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& argv, std::string& error) {
  CommandLine cl;
  // Everything after "--" is a plain argument of the command, even when it starts with '-'.
  const auto dashes = std::find(argv.begin(), argv.end(), "--");
  // Only the first "--" splits the words, and it is itself dropped; any later "--" is a plain
  // word.
  std::vector<std::string> options(argv.begin(), dashes);
  const std::vector<std::string> plain(dashes == argv.end() ? dashes : dashes + 1, argv.end());

  CLI::App app("cvctl", "cvctl");
  app.set_help_flag();  // the help texts are cvctl's own (cli/CommandHelp), shown by main
  app.allow_extras();   // extras are named by ExtraError, in cvctl's words
  app.fallthrough();    // global options may also stand after the command
  app.require_subcommand(0, 1);  // so a command's word that names a command stays a word ("set unit-name pack")
  // A repeated option keeps its last value, so "--port A --port B" uses B.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);

  std::string tcp;
  app.add_option("--port", cl.port);
  app.add_option("--tcp", tcp);
  app.add_flag("--rs232", cl.rs232)->disable_flag_override();
  app.add_flag("--json", cl.json)->disable_flag_override();
  app.add_flag("--trace", cl.trace)->disable_flag_override();
  app.add_flag("--all-serial", cl.allSerial)->disable_flag_override();
  // Values outside 1..256, such as 0 or 300, are rejected with CLI11's own range message.
  app.add_option("--jobs", cl.jobs)->check(CLI::Range(1, 256));
  // A check passes by returning an empty string; any other string is the failure message, so
  // "--log=" is refused.
  app.add_option("--log", cl.logPath)->check([](const std::string& v) {
    return v.empty() ? std::string("needs a file name") : std::string();
  });
  // The whole word must be a number that strtod reads, above 0 and at most 86400. "2.5" and "1e3"
  // pass; "0", "10s" and "" fail.
  app.add_option("--timeout", cl.timeoutSeconds)->check([](const std::string& v) {
    char* end = nullptr;
    const double seconds = std::strtod(v.c_str(), &end);
    return !v.empty() && *end == '\0' && seconds > 0 && seconds <= 86400
               ? std::string()
               : "'" + v + "' is not a number of seconds";
  });
  // These only record themselves in flags, and nothing here acts on them, so the rest of the line
  // is still parsed and checked.
  app.add_flag_callback("--version", [&cl] { cl.flags.insert("--version"); })->disable_flag_override();
  app.add_flag_callback("-h,--help", [&cl] { cl.flags.insert("--help"); })->disable_flag_override();

  // Each table entry becomes a subcommand without a help flag of its own. fallthrough passes
  // global options written after the command to the main app, and allow_extras keeps unknown words
  // for ExtraError.
  for (const auto& command : Commands()) {
    CLI::App* sub = app.add_subcommand(command.name);
    sub->set_help_flag();
    sub->fallthrough();
    sub->allow_extras();
    for (const auto& [spellings, key] : command.values) {
      const std::string name = key;
      // The key is copied into the callback and cl is captured by reference; the callbacks run
      // only inside app.parse, while cl is alive.
      sub->add_option_function<std::string>(spellings, [&cl, name](const std::string& v) { cl.values[name] = v; });
    }
    for (const char* flag : command.flags) {
      const std::string name = flag;
      sub->add_flag_callback(flag, [&cl, name] { cl.flags.insert(name); })->disable_flag_override();
    }
    // Plain words after the command word are collected in order into cl.args.
    sub->add_option("arguments", cl.args);
  }

  // Must precede the parse: a command option before any command is unknown at the top level and
  // would be reported as an unknown option.
  options = CommandOptionsBehindTheCommand(app, std::move(options));
  // CLI11 takes the arguments without the program's name, last first.
  std::vector<std::string> reversed(options.rbegin(), options.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    error = UsageError(e);
    return std::nullopt;
  }
  // require_subcommand(0, 1) leaves at most one parsed command; with none, cl.command stays empty.
  if (const auto subs = app.get_subcommands(); !subs.empty()) cl.command = subs.front()->get_name();
  // remaining(true) also gathers words the command's parser left over; only the first is reported.
  if (const auto extras = app.remaining(true); !extras.empty()) {
    error = ExtraError(extras.front(), !cl.command.empty());
    return std::nullopt;
  }
  // Words after "--" follow the command's own arguments. Without a command they are refused, and
  // the first is named as an unknown command.
  if (!cl.command.empty()) cl.args.insert(cl.args.end(), plain.begin(), plain.end());
  else if (!plain.empty()) {
    error = ExtraError(plain.front(), false);
    return std::nullopt;
  }
  // Checked last, so a malformed or unknown word is reported before any conflict between link
  // options.
  if (!CheckGlobals(cl, tcp, error)) return std::nullopt;
  return cl;
}
// The command list in this text, the parser's table above and the per-command help in
// CommandHelp.cpp are separate copies, so a command added to one appears in neither of the others.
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
Global options may stand before or after the command; a command's own options follow it.
After "--" every word is the command's, even one that starts with '-'.

Many units at once (info, flash, set, backup, diff and restore only):
  --tcp A,B,...      several units, each HOST[:PORT]
  --tcp @FILE        the units listed in FILE, one HOST[:PORT] a line, '#' starts a comment
  --all-serial       every unit that answers on a serial port
  --jobs N           at most N units at a time (default 8)
  Each unit has its own connection; one unit's failure does not stop the others. A table of
  the results ends the run (--json: an array); the exit status is the worst unit's.

Commands:
  info                                  identity, versions, release date and clock
  flash FILE.znf [--force] [--reinstall] [--allow-older] [--dry-run]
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
  backup [-o FILE|FOLDER]               save the unit's settings as a settings file
  diff FILE                             show the settings that differ between FILE and the unit
  restore FILE [--dry-run] [--with-network] [--with-name]
                                        write the settings of FILE that differ (not the
                                        network settings and unit name unless asked)

Exit status: 0 done (also a unit already up to date), 1 unit not found, 2 usage or bad input,
3 link lost or no answer, 4 file or download error, 5 model mismatch refused, 6 older firmware
refused. For many units, from worst to best: 3, 4, 5, 6, 1, 2, 0.
)";
}

}  // namespace cv::cli
