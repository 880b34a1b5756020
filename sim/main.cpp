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
#include "sim/SimCommandLine.h"
#include "sim/SimFaultText.h"
#include "sim/SimServer.h"

namespace {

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
  std::string why;
  auto parsed = cv::ParseSimCommandLine(std::vector<std::string>(argv + 1, argv + argc), why);
  if (!parsed) {
    std::fprintf(stderr, "cvsim: %s\n%s", why.c_str(), cv::SimUsageText().c_str());
    return 2;
  }
  if (parsed->help) {
    std::fputs(cv::SimUsageText().c_str(), stdout);
    return 0;
  }
  if (parsed->version) {
    std::printf("cvsim %s\n", cv::kProgramVersion);
    return 0;
  }
  const cv::SimServerOptions& options = parsed->server;
  const cv::SimModel model = parsed->model;
  const cv::SimMode mode = parsed->mode;
  const bool modelGiven = parsed->modelGiven;
  const bool modeGiven = parsed->modeGiven;
  const std::string& statePath = parsed->statePath;
  const std::string& tracePath = parsed->tracePath;
  const std::string& faultFile = parsed->faultFile;
  cv::SimFaults faults = parsed->faults;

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

  if (!server.Start(&why)) {
    std::fprintf(stderr, "cvsim: %s\n", why.c_str());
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
