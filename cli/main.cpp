// cvctl: find, inspect, update and configure a Corvane unit from a terminal or a script.
#include <QCoreApplication>
#include <iostream>
#include <memory>
#include <unistd.h>

#include "ProgramVersion.h"
#include "cli/CommandHelp.h"
#include "cli/CommandLine.h"
#include "cli/FileCommands.h"
#include "cli/FlashCommand.h"
#include "cli/FleetCommand.h"
#include "cli/Interrupt.h"
#include "cli/RunLog.h"
#include "cli/SettingsCommands.h"
#include "cli/SetupCommands.h"
#include "link/SerialReceive.h"
#include "msg/MessageBox.h"
#include "msg/RepeatedTexts.h"
#include "protocol/PrintableText.h"


namespace {

// Picks the handler by exact match on the command name and gives it the standard output and error
// streams. A name that matches none prints the usage text and gives kExitUsage.
int RunCommand(const cv::cli::CommandLine& cl) {
  using namespace cv::cli;
  const std::string& c = cl.command;
  if (c == "info") return RunInfo(cl, std::cout, std::cerr);
  if (c == "get") return RunGet(cl, std::cout, std::cerr);
  if (c == "set") return RunSet(cl, std::cout, std::cerr);
  if (c == "calibrate") return RunCalibrate(cl, std::cout, std::cerr);
  if (c == "defaults") return RunDefaults(cl, std::cout, std::cerr);
  // Only flash is told whether standard error is a terminal or is redirected to a file or pipe.
  if (c == "flash") return RunFlash(cl, std::cout, std::cerr, isatty(STDERR_FILENO) != 0);
  if (c == "inspect") return RunInspect(cl, std::cout, std::cerr);
  if (c == "fetch") return RunFetch(cl, std::cout, std::cerr);
  if (c == "pack") return RunPack(cl, std::cout, std::cerr);
  if (c == "doctor") return RunDoctorCommand(cl, std::cout, std::cerr);
  if (c == "backup") return RunBackup(cl, std::cout, std::cerr);
  if (c == "diff") return RunDiff(cl, std::cout, std::cerr);
  if (c == "restore") return RunRestore(cl, std::cout, std::cerr);
  std::cerr << "cvctl: unknown command '" << c << "'\n" << UsageText();
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace cv::cli;
  // Built before anything else, because applicationFilePath() below reads the running program's
  // path from it.
  QCoreApplication app(argc, argv);
  // A flooding unit overflows the receive queue thousands of times a second: the first overflow
  // is shown, then a count once a second, so the error that ends the command stays in sight.
  static cv::CRepeatedTexts repeated;
  repeated.SetNoun(cv::kQueueFullText, "overflows");
  // Every message-box text goes through Note. Note returns the lines to print now, which can be
  // none while a repeated text is only being counted. Each line is made printable before it
  // reaches the terminal.
  cv::SetMessageBoxHook([](const std::string& text) {
    for (const auto& line : repeated.Note(text, cv::CRepeatedTexts::Clock::now()))
      std::cerr << "cvctl: " << cv::PrintableText(line) << std::endl;
  });

  // The arguments without the program name; they are kept for the support log's first line.
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  const auto cl = ParseCommandLine(args, error);
  if (!cl) {
    std::cerr << "cvctl: " << error << "\n" << UsageText();
    return kExitUsage;
  }
  // --version wins over everything else, including an unknown or missing command.
  if (cl->flags.count("--version")) {
    std::cout << "cvctl " << cv::kProgramVersion << "\n";
    return kExitDone;
  }
  // "cvctl help flash" is "cvctl flash --help".
  if (cl->command == "help" && !cl->args.empty()) {
    // An empty result means the named command has no help text, so the request counts as a usage
    // error.
    if (const auto help = CommandHelpText(cl->args.front())) {
      std::cout << *help;
      return kExitDone;
    }
    std::cerr << "cvctl: help: unknown command '" << cv::PrintableText(cl->args.front()) << "'\n";
    return kExitUsage;
  }
  // --help on a command with its own help text prints that text. Otherwise control falls to the
  // general usage text below.
  if (cl->flags.count("--help")) {
    if (const auto help = CommandHelpText(cl->command)) {
      std::cout << *help;
      return kExitDone;
    }
  }
  // The cases are traced as follows. Bare "cvctl" prints usage to stderr and gives kExitUsage.
  // "cvctl --help", "cvctl help" and "cvctl bogus --help" print usage to stdout and give
  // kExitDone.
  if (cl->flags.count("--help") || cl->command.empty() || cl->command == "help") {
    (cl->command.empty() && !cl->flags.count("--help") ? std::cerr : std::cout) << UsageText();
    return cl->command.empty() && !cl->flags.count("--help") ? kExitUsage : kExitDone;
  }
  // Interrupts are caught only from here on, when a command is really going to run.
  CatchInterrupts();
  if (cl->Fleet()) {
    // The fleet runner is handed this program's own path.
    const int code = RunFleet(*cl, QCoreApplication::applicationFilePath().toStdString(), std::cout, std::cerr,
                              isatty(STDERR_FILENO) != 0);
    if (const int signal = InterruptSignal(); signal != 0) {
      Fail(std::cerr, kExitInterrupted, "interrupted");
      // This follows the shell convention for a command ended by a signal; for example, SIGINT (2)
      // gives 130.
      return 128 + signal;
    }
    return code;
  }
  // The support log exists only when asked for, and is saved however the command ends.
  std::unique_ptr<cv::CSupportLog> log;
  if (!cl->logPath.empty()) {
    // The log object is made only when a log path was given. Its first status line repeats the
    // whole command line.
    log = std::make_unique<cv::CSupportLog>(std::string("cvctl ") + cv::kProgramVersion);
    std::string line = "cvctl";
    for (const auto& a : args) line += " " + a;
    log->Status(line);
    SetRunLog(log.get());
  }
  int code = kExitDone;
  // Only CInterrupted is caught here; any other exception leaves main without saving the log.
  try {
    code = RunCommand(*cl);
  } catch (const CInterrupted& interrupted) {
    // The command's engine and links are gone by now; the log is still saved below.
    Fail(std::cerr, kExitInterrupted,
         interrupted.Where().empty() ? "interrupted" : "interrupted: " + interrupted.Where());
    code = interrupted.ExitCode();
  }
  // Prints the counts still pending for repeated messages, so the last summary appears after the
  // command has ended.
  for (const auto& line : repeated.Flush()) std::cerr << "cvctl: " << line << "\n";
  if (log) {
    log->Status("exit status " + std::to_string(code));
    // The log is unregistered before it is saved, so nothing more is added to it while it is
    // written.
    SetRunLog(nullptr);
    std::string saveError;
    if (!log->SaveTo(cl->logPath, saveError)) {
      std::cerr << "cvctl: support log: " << saveError << "\n";
      // A failed log save turns a success into kExitFileError but never replaces an earlier
      // failure code.
      if (code == kExitDone) code = kExitFileError;
    }
  }
  return code;
}
