/*
 * Turns cvsim's arguments into a SimCommandLine with the CLI11 library: server pacing and
 * transport options land in cl.server, fault options in cl.faults, and the rest in cl itself.
 * Strings that need mapping (model, mode, each --fault) are collected first and converted after
 * the parse succeeds. Cross-option rules are checked last: exactly one of --pty and --tcp, and
 * --link only with --pty. Any failure returns std::nullopt with the reason in error; a request for
 * help or the version returns at once and skips those checks.
 */
#include "sim/SimCommandLine.h"

#include <CLI/CLI.hpp>

#include "sim/SimFaultText.h"

namespace cv {

std::optional<SimCommandLine> ParseSimCommandLine(const std::vector<std::string>& args, std::string& error) {
  SimCommandLine cl;
  CLI::App app("cvsim", "cvsim");
  // Called with no arguments, this removes CLI11's built-in help flag, so -h and --help become a
  // plain flag (below) and nothing is printed or thrown by the library.
  app.set_help_flag();  // the help text is cvsim's own, for the man page
  // An option given twice keeps its last value; only --never-answer and --fault override this to
  // keep every occurrence.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);

  bool pty = false;
  std::optional<int> tcpPort;
  std::string model;
  std::string mode;
  std::vector<std::string> faults;
  auto& o = cl.server;
  auto& f = cl.faults;
  // The flags accept no value such as --pty=false; they are only present or absent.
  app.add_flag("--pty", pty)->disable_flag_override();
  app.add_option("--link", o.linkPath);
  // An optional, so that --tcp 0 (any free port, per the usage text) can be told apart from --tcp
  // not given.
  app.add_option("--tcp", tcpPort)->check(CLI::Range(0, 65535));
  // Model and mode stay strings here; an empty string after the parse means the option was absent,
  // which is what modelGiven and modeGiven record.
  app.add_option("--model", model)->check(CLI::IsMember({"CV3100", "CV3200"}));
  app.add_option("--mode", mode)->check(CLI::IsMember({"app", "boot"}));
  app.add_option("--state", cl.statePath);
  app.add_option("--trace", cl.tracePath);
  app.add_option("--reply-delay", o.replyDelayMs)->check(CLI::Range(0, 60000));
  app.add_option("--baud", o.baud)->check(CLI::Range(1, 10000000));
  app.add_option("--turnaround", o.turnaroundMs)->check(CLI::Range(0, 60000));
  app.add_flag("--whole-answers", o.wholeAnswers)->disable_flag_override();
  app.add_option("--restart-delay", o.restartDelayMs)->check(CLI::Range(0, 600000));
  app.add_option("--silent-after-blocks", f.silentAfterBlocks)->check(CLI::Range(0, 1000000));
  // Both echo positions start at 1 because they count transfer echoes from one; leaving them unset
  // keeps the fault off.
  app.add_option("--wrong-echo-at", f.wrongEchoAt)->check(CLI::Range(1, 1000000000));
  app.add_option("--wrong-echoes-from", f.wrongEchoesFrom)->check(CLI::Range(1, 1000000000));
  app.add_flag("--noise", f.noise)->disable_flag_override();
  app.add_option("--never-answer", f.neverAnswer)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_flag("--late-status", f.lateStatusAfterWrite)->disable_flag_override();
  app.add_option("--fault", faults)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--fault-file", cl.faultFile);
  app.add_option("--unplug", o.unplugMs)->check(CLI::Range(0, 600000));
  app.add_flag("--version", cl.version)->disable_flag_override();
  app.add_flag("-h,--help", cl.help)->disable_flag_override();

  // CLI11's App::parse overload taking a vector expects the arguments in reverse order, since it
  // consumes them from the back.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    error = e.what();
    return std::nullopt;
  }
  // Returning before the checks lets --help or --version work without --pty or --tcp.
  if (cl.help || cl.version) return cl;

  // The first --fault that does not parse fails the whole command line, with error holding
  // whatever text ParsePhaseFault left there.
  for (const auto& written : faults) {
    const auto fault = ParsePhaseFault(written, &error);
    if (!fault) return std::nullopt;
    f.phaseFaults.push_back(*fault);
  }
  if (!model.empty()) {
    // IsMember already limited the value to these two names, so anything other than CV3100 is
    // CV3200.
    cl.model = model == "CV3100" ? SimModel::kCV3100 : SimModel::kCV3200;
    cl.modelGiven = true;
  }
  if (!mode.empty()) {
    cl.mode = mode == "boot" ? SimMode::kBootLoader : SimMode::kApplication;
    cl.modeGiven = true;
  }
  // One comparison covers both mistakes: both given (true == true) and neither given (false ==
  // false).
  if (pty == tcpPort.has_value()) {
    error = pty ? "--pty and --tcp cannot be used together" : "--pty or --tcp is needed";
    return std::nullopt;
  }
  o.transport = pty ? SimServerOptions::Transport::kPty : SimServerOptions::Transport::kTcp;
  // The Range check on --tcp keeps the value within 0..65535, so the narrowing keeps it whole.
  if (tcpPort) o.tcpPort = static_cast<std::uint16_t>(*tcpPort);
  // The transport is decided above, so a link path given together with --tcp is rejected here
  // rather than ignored.
  if (!o.linkPath.empty() && !pty) {
    error = "--link goes with --pty";
    return std::nullopt;
  }
  return cl;
}

// The help text is written by hand because CLI11's help flag is switched off, so it must be edited
// whenever an option above changes.
std::string SimUsageText() {
  return "Usage: cvsim (--pty [--link PATH] | --tcp PORT) [OPTION]...\n"
         "A simulated CV3100 or CV3200 unit, with pacing and faults on demand, for cvctl,\n"
         "cvmanager and their tests; it runs until SIGINT or SIGTERM (SIGHUP: --fault-file).\n"
         "\n"
         "Options:\n"
         "  --pty                     on a pseudo-terminal\n"
         "  --link PATH               with --pty: a symbolic link to it at PATH\n"
         "  --tcp PORT                listen on 127.0.0.1:PORT (0: any free port; both print\n"
         "                            where the unit is on stdout)\n"
         "  --model CV3100|CV3200     unit model (default CV3200)\n"
         "  --mode app|boot           firmware running at start (default app)\n"
         "  --state FILE              load at start, save on every change and at exit\n"
         "  --trace FILE|-            trace of commands and replies (- for stderr)\n"
         "  --reply-delay MS          latency before each command reply\n"
         "  --baud N                  pace characters at N baud in each direction\n"
         "  --turnaround MS           latency before any answer\n"
         "  --whole-answers           paced: hand each answer over in one write when its\n"
         "                            last character is due (as a USB virtual port)\n"
         "  --restart-delay MS        time away on a restart (default 1000)\n"
         "  --silent-after-blocks N   stop answering after N firmware blocks\n"
         "  --wrong-echo-at K         echo the K-th transfer character wrong\n"
         "  --wrong-echoes-from K     echo every transfer character from the K-th on wrong\n"
         "  --noise                   noise and line ends between replies\n"
         "  --never-answer MNEMONIC   ignore this command (repeatable)\n"
         "  --late-status             answer the first status read after each sensor\n"
         "                            write together with the next one\n"
         "  --fault KIND@TRIGGER      one fault, fired once (repeatable): KIND is silence,\n"
         "                            wrong, tear or noise; TRIGGER is MNEMONIC[#N] (the\n"
         "                            N-th such command), start (the transfer's first\n"
         "                            \"A\") or echo:K (the K-th transfer echo)\n"
         "  --fault-file FILE         faults, one a line, read again on SIGHUP (each\n"
         "                            reading arms them afresh; an empty file clears them)\n"
         "  --unplug MS               time a torn pseudo-terminal stays away (default 300)\n"
         "  --version                 print cvsim's version and exit\n"
         "  --help                    print this text and exit\n";
}

}  // namespace cv
