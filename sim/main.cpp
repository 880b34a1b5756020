// cvsim: a simulated CV3100/CV3200 unit on a pseudo-terminal or a loopback TCP port.
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ProgramVersion.h"
#include "sim/SimFaultText.h"
#include "sim/SimServer.h"

namespace {

// Asked for (--help) it goes to stdout; after a usage error, to stderr.
void Usage(std::FILE* out) {
  std::fprintf(out,
               "Usage: cvsim (--pty [--link PATH] | --tcp PORT) [OPTION]...\n"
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
               "  --help                    print this text and exit\n");
}

bool ToInt(const char* text, long low, long high, long& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text, &end, 10);
  return errno == 0 && end != text && *end == '\0' && value >= low && value <= high;
}

// The phase faults a fault file names; nullopt (with the reason on stderr) when it has a bad line.
std::optional<std::vector<cv::SimPhaseFault>> ReadFaultFile(const std::string& path) {
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string why;
  auto phaseFaults = cv::ParsePhaseFaults(text, &why);
  if (!phaseFaults) std::fprintf(stderr, "cvsim: %s: %s\n", path.c_str(), why.c_str());
  return phaseFaults;
}

// Control characters of the trace are shown escaped, so each entry stays on one line.
std::string Printable(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\\') out += "\\\\";
    else if (c < 0x20 || c >= 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else out += static_cast<char>(c);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  cv::SimServerOptions options;
  bool transportGiven = false;
  cv::SimModel model = cv::SimModel::kCV3200;
  bool modelGiven = false;
  cv::SimMode mode = cv::SimMode::kApplication;
  bool modeGiven = false;
  std::string statePath;
  std::string tracePath;
  std::string faultFile;
  cv::SimFaults faults;

  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto next = [&]() -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "cvsim: %s needs a value\n", arg.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    auto number = [&](long low, long high) {
      long value = 0;
      const char* text = next();
      if (!ToInt(text, low, high, value)) {
        std::fprintf(stderr, "cvsim: bad value for %s: %s\n", arg.c_str(), text);
        std::exit(2);
      }
      return value;
    };
    if (arg == "--pty") {
      options.transport = cv::SimServerOptions::Transport::kPty;
      transportGiven = true;
    } else if (arg == "--link") {
      options.linkPath = next();
    } else if (arg == "--tcp") {
      options.transport = cv::SimServerOptions::Transport::kTcp;
      options.tcpPort = static_cast<std::uint16_t>(number(0, 65535));
      transportGiven = true;
    } else if (arg == "--model") {
      const std::string v = next();
      if (v != "CV3100" && v != "CV3200") {
        std::fprintf(stderr, "cvsim: --model is CV3100 or CV3200\n");
        return 2;
      }
      model = v == "CV3100" ? cv::SimModel::kCV3100 : cv::SimModel::kCV3200;
      modelGiven = true;
    } else if (arg == "--mode") {
      const std::string v = next();
      if (v != "app" && v != "boot") {
        std::fprintf(stderr, "cvsim: --mode is app or boot\n");
        return 2;
      }
      mode = v == "boot" ? cv::SimMode::kBootLoader : cv::SimMode::kApplication;
      modeGiven = true;
    } else if (arg == "--state") {
      statePath = next();
    } else if (arg == "--trace") {
      tracePath = next();
    } else if (arg == "--reply-delay") {
      options.replyDelayMs = static_cast<int>(number(0, 60000));
    } else if (arg == "--baud") {
      options.baud = static_cast<int>(number(1, 10000000));
    } else if (arg == "--turnaround") {
      options.turnaroundMs = static_cast<int>(number(0, 60000));
    } else if (arg == "--whole-answers") {
      options.wholeAnswers = true;
    } else if (arg == "--restart-delay") {
      options.restartDelayMs = static_cast<int>(number(0, 600000));
    } else if (arg == "--silent-after-blocks") {
      faults.silentAfterBlocks = static_cast<int>(number(0, 1000000));
    } else if (arg == "--wrong-echo-at") {
      faults.wrongEchoAt = number(1, 1000000000);
    } else if (arg == "--wrong-echoes-from") {
      faults.wrongEchoesFrom = number(1, 1000000000);
    } else if (arg == "--noise") {
      faults.noise = true;
    } else if (arg == "--never-answer") {
      faults.neverAnswer.emplace_back(next());
    } else if (arg == "--late-status") {
      faults.lateStatusAfterWrite = true;
    } else if (arg == "--fault") {
      std::string error;
      const auto fault = cv::ParsePhaseFault(next(), &error);
      if (!fault) {
        std::fprintf(stderr, "cvsim: %s\n", error.c_str());
        return 2;
      }
      faults.phaseFaults.push_back(*fault);
    } else if (arg == "--fault-file") {
      faultFile = next();
    } else if (arg == "--unplug") {
      options.unplugMs = static_cast<int>(number(0, 600000));
    } else if (arg == "--help" || arg == "-h") {
      Usage(stdout);
      return 0;
    } else if (arg == "--version") {
      std::printf("cvsim %s\n", cv::kProgramVersion);
      return 0;
    } else {
      std::fprintf(stderr, "cvsim: unknown option %s\n", arg.c_str());
      Usage(stderr);
      return 2;
    }
  }
  if (!transportGiven) {
    std::fprintf(stderr, "cvsim: --pty or --tcp is needed\n");
    Usage(stderr);
    return 2;
  }
  if (!options.linkPath.empty() && options.transport != cv::SimServerOptions::Transport::kPty) {
    std::fprintf(stderr, "cvsim: --link goes with --pty\n");
    return 2;
  }

  cv::CSimUnit unit(model, mode);
  if (!statePath.empty()) {
    std::ifstream exists(statePath);
    std::string error;
    if (exists && !unit.Load(statePath, &error)) {
      std::fprintf(stderr, "cvsim: %s: %s\n", statePath.c_str(), error.c_str());
      return 1;
    }
    // Options on the command line win over the file.
    if (modelGiven) unit.SetModel(model);
    if (modeGiven) unit.SetMode(mode);
  }
  // The fault file's faults are armed before the unit is plugged in, so none of its first
  // commands escapes them.
  if (!faultFile.empty()) {
    const auto phaseFaults = ReadFaultFile(faultFile);
    if (!phaseFaults) return 2;
    faults.phaseFaults = *phaseFaults;
  }
  unit.SetFaults(faults);

  FILE* trace = nullptr;
  if (tracePath == "-") {
    trace = stderr;
  } else if (!tracePath.empty()) {
    trace = std::fopen(tracePath.c_str(), "a");
    if (!trace) {
      std::fprintf(stderr, "cvsim: %s: %s\n", tracePath.c_str(), std::strerror(errno));
      return 1;
    }
  }
  if (trace) {
    unit.SetTraceSink([trace](const cv::SimTraceEntry& e) {
      const char* kind = e.kind == cv::SimTraceEntry::Kind::kReceived ? "<-"
                         : e.kind == cv::SimTraceEntry::Kind::kSent   ? "->"
                                                                       : "--";
      std::fprintf(trace, "%10lld %s %s\n", static_cast<long long>(e.timeMs), kind,
                   Printable(e.text).c_str());
      std::fflush(trace);
    });
  }

  // The signals are taken by sigwait below; the server thread inherits the mask.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  cv::CSimServer server(options, std::move(unit));
  std::mutex saveMutex;
  auto save = [&] {
    if (statePath.empty()) return;
    std::lock_guard<std::mutex> lock(saveMutex);
    std::string error;
    bool ok = server.WithUnit([&](cv::CSimUnit& u) { return u.Save(statePath, &error); });
    if (!ok) std::fprintf(stderr, "cvsim: %s\n", error.c_str());
  };
  server.SetChangeHandler(save);
  save();

  std::string error;
  if (!server.Start(&error)) {
    std::fprintf(stderr, "cvsim: %s\n", error.c_str());
    return 1;
  }
  if (options.transport == cv::SimServerOptions::Transport::kTcp)
    std::printf("tcp %u\n", static_cast<unsigned>(server.Port()));
  else
    std::printf("%s\n", server.SlavePath().c_str());
  std::fflush(stdout);

  // The fault file's faults replace the phase faults given so far; the other faults stay.
  auto armFaultFile = [&] {
    if (faultFile.empty()) return;
    const auto phaseFaults = ReadFaultFile(faultFile);
    if (!phaseFaults) return;
    server.WithUnit([&](cv::CSimUnit& u) {
      cv::SimFaults armed = u.Faults();
      armed.phaseFaults = *phaseFaults;
      u.SetFaults(std::move(armed));
    });
  };
  int received = 0;
  for (;;) {
    sigwait(&signals, &received);
    if (received != SIGHUP) break;
    armFaultFile();
  }

  server.Stop();
  save();
  if (trace && trace != stderr) std::fclose(trace);
  return 0;
}
