// fleet_scale: cvctl on 1, 8 and 32 simulated units at once over loopback TCP, for info, restore
// (every setting of the tabs different) and flash of a 64 KiB image. Each unit is paced at
// 115200 baud with 1 ms turnaround and hands its answers over whole (as a network unit's TCP
// does); all units run in this process, cvctl and its per-unit children in their own.
//
// Printed side by side per command: the wall time, its ratio to the one-unit run of the same
// command (goal: 32 units within 1.3x), cvctl's total CPU per unit (the fleet parent and every
// unit's process, user + system), and the peak resident memory of the largest cvctl process,
// which is what one unit's state costs (each unit has its own process).
//
//   fleet_scale [--units 1,8,32] [--kib 64] [--cvctl PATH]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "files/FirmwareFile.h"
#include "protocol/settings/SettingsDocument.h"
#include "sim/SimServer.h"

namespace {

struct Run {
  double wallSeconds = 0;
  double cpuSeconds = 0;
  long peakRssKb = 0;
  int exitCode = -1;
};

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// Runs cvctl, its output thrown away, and measures it with all the processes it waited for.
Run RunCvctl(const std::string& cvctl, const std::vector<std::string>& args) {
  Run run;
  std::fflush(stdout);  // the child must not print this process's buffered lines again
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv{const_cast<char*>(cvctl.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    execv(cvctl.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  rusage children{};
  getrusage(RUSAGE_CHILDREN, &children);
  run.peakRssKb = children.ru_maxrss;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// A CV3200 document with every setting away from a fresh unit's.
cv::UnitSettings Document() {
  cv::UnitSettings s;
  s.model = "ZN-CV3200";
  s.unitName = "Bench";
  s.ip = {10, 0, 0, 2};
  s.mask = {255, 255, 255, 0};
  s.gateway = {10, 0, 0, 1};
  s.tcpPort = 23;
  s.rs232Mode = 2;
  s.line = {4, 0, 2, 1, 1};
  s.irMode = 1;
  for (int ch = 0; ch < 8; ++ch) {
    s.outputs[cv::kOutputIr][ch] = 60 + ch;
    s.outputs[cv::kOutputRs232][ch] = 70 + ch;
    s.outputs[cv::kOutputTrigger][ch] = 40 + ch;
    s.sensors[ch] = {1 + ch % 3, 2 + ch, 12 + ch, 22 + ch};
  }
  return s;
}

std::vector<int> ParseList(const std::string& text) {
  std::vector<int> out;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');) out.push_back(std::atoi(item.c_str()));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> counts = {1, 8, 32};
  int kib = 64;
  std::string cvctl = CV_CVCTL_PATH;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--units") counts = ParseList(argv[i + 1]);
    else if (arg == "--kib") kib = std::atoi(argv[i + 1]);
    else if (arg == "--cvctl") cvctl = argv[i + 1];
  }
  const auto dir = std::filesystem::temp_directory_path() / ("fleet_scale-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string document = (dir / "settings.json").string();
  std::ofstream(document) << cv::SettingsToJson(Document());
  const std::string image = (dir / "image.znf").string();
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kib) * 1024);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + 7);
  if (!cv::WriteFirmwareFile(image, "ZN-CV3200", "2.20", "2026-12-01", bytes)) {
    std::fprintf(stderr, "fleet_scale: cannot write %s\n", image.c_str());
    return 1;
  }

  const std::vector<std::pair<std::string, std::vector<std::string>>> commands = {
      {"info", {"info"}}, {"restore", {"restore", document}}, {"flash", {"flash", image}}};
  std::printf("%-8s %5s %9s %10s %14s %14s\n", "command", "units", "wall s", "x 1 unit", "CPU ms / unit",
              "peak RSS KiB");
  bool failed = false;
  for (const auto& [name, args] : commands) {
    double oneUnit = 0;
    for (int n : counts) {
      // Fresh units for every run: a restore or flash finds them as they came.
      std::vector<std::unique_ptr<cv::CSimServer>> units;
      std::string list;
      for (int u = 0; u < n; ++u) {
        cv::SimServerOptions options;
        options.transport = cv::SimServerOptions::Transport::kTcp;
        options.baud = 115200;
        options.turnaroundMs = 1;
        options.wholeAnswers = true;
        options.restartDelayMs = 300;
        units.push_back(std::make_unique<cv::CSimServer>(options, cv::CSimUnit()));
        std::string error;
        if (!units.back()->Start(&error)) {
          std::fprintf(stderr, "fleet_scale: %s\n", error.c_str());
          return 1;
        }
        // A list of one unit would be taken as one address: the fleet path is measured alike.
        list += "127.0.0.1:" + std::to_string(units.back()->Port()) + ",";
      }
      std::vector<std::string> all = {"--tcp", list, "--jobs", std::to_string(n), "--timeout", "60"};
      all.insert(all.end(), args.begin(), args.end());
      const Run run = RunCvctl(cvctl, all);
      if (n == counts.front()) oneUnit = run.wallSeconds;
      std::printf("%-8s %5d %9.2f %10.2f %14.1f %14ld%s\n", name.c_str(), n, run.wallSeconds,
                  oneUnit > 0 ? run.wallSeconds / oneUnit : 0.0, run.cpuSeconds * 1000 / n, run.peakRssKb,
                  run.exitCode == 0 ? "" : "  (failed)");
      std::fflush(stdout);
      failed = failed || run.exitCode != 0;
    }
  }
  std::filesystem::remove_all(dir);
  return failed ? 1 : 0;
}
