// flash_wire: how close a firmware transfer comes to what the wire and the unit allow. Flashes
// the same image through the smallest possible stop-and-wait client and through `cvctl flash`,
// each against a fresh simulated unit on a pseudo-terminal (or loopback TCP), and prints ratios
// side by side. scripts/bench-flash.sh builds and runs it.
//
// Both transfers are timed the same way, from the unit's side: from the moment the boot loader
// takes "(DownFW)" until it takes the last block's "X", so the tool's reaction to "(OKAY)" counts
// against it as every other reaction does. The paced runs are made twice: the unit handing each
// character over when it is due (a UART without a receive FIFO: a read per character) and
// handing each answer over whole when its last character is due (a USB virtual port).
//
// On a shared machine a few exchanges in a hundred stall for milliseconds (a virtual processor
// descheduled), which moves the totals by several per cent from run to run; the medians per
// exchange that the unit records, the context switches and the instruction count do not move.
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/WireReference.h"
#include "sim/SimServer.h"
#include "sim/SimUnit.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  std::string cvctl;
  std::string valgrind;  // empty: no instruction counts
  int pacedKib = 64;
  int unpacedKib = 1024;
  int callgrindKib[2] = {32, 96};
  bool callgrindOnly = false;  // the instruction count alone, which a busy machine leaves unchanged
};

struct Line {
  int baud;
  int turnaroundMs;
  bool wholeAnswers = false;  // the unit hands each answer over at once (USB), else per character
};

struct Timing {
  bool ok = false;
  double seconds = 0;     // transfer, seen from the unit
  double cpuSeconds = 0;  // the tool's CPU time over the same span (child processes only)
  double switches = 0;    // the tool's context switches over the same span (child processes only)
  std::vector<cv::SimExchange> exchanges;  // every answer and the reaction to it, whole session
  std::string error;
};

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

// Median of one side of the unit's view of each exchange, in microseconds.
double MedianUs(const Timing& t, std::int64_t cv::SimExchange::*field) {
  std::vector<double> v;
  for (const auto& e : t.exchanges) v.push_back(static_cast<double>(e.*field) / 1000);
  return Percentile(std::move(v), 0.5);
}
double ReactionUs(const Timing& t) { return MedianUs(t, &cv::SimExchange::reactionNs); }
double LateUs(const Timing& t) { return MedianUs(t, &cv::SimExchange::lateNs); }

std::vector<std::uint8_t> MakeImage(int kib) {
  std::vector<std::uint8_t> v(static_cast<std::size_t>(kib) * 1024);
  std::uint32_t x = 0x12345678u;
  for (auto& b : v) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(x >> 24);
  }
  return v;
}

// CPU time of every thread of pid so far, in seconds: the scheduler's nanosecond account when
// the kernel keeps one, else the tick-resolution user + system time.
double ProcessCpuSeconds(pid_t pid) {
  double total = 0;
  bool any = false;
  const std::string taskDir = "/proc/" + std::to_string(pid) + "/task";
  if (DIR* dir = ::opendir(taskDir.c_str())) {
    while (dirent* e = ::readdir(dir)) {
      if (e->d_name[0] == '.') continue;
      std::ifstream in(taskDir + "/" + e->d_name + "/schedstat");
      unsigned long long ns = 0;
      if (in >> ns) {
        total += static_cast<double>(ns) * 1e-9;
        any = true;
      }
    }
    ::closedir(dir);
  }
  if (any) return total;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string f;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14) utime = std::stoull(f);
    if (i == 15) stime = std::stoull(f);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Voluntary and forced context switches of every thread of pid so far: each is a wake-up the
// tool paid for, a count that a busy machine changes little.
double ProcessSwitches(pid_t pid) {
  double total = 0;
  const std::string taskDir = "/proc/" + std::to_string(pid) + "/task";
  if (DIR* dir = ::opendir(taskDir.c_str())) {
    while (dirent* e = ::readdir(dir)) {
      if (e->d_name[0] == '.') continue;
      std::ifstream in(taskDir + "/" + e->d_name + "/status");
      std::string line;
      while (std::getline(in, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
          total += std::stod(line.substr(line.find(':') + 1));
      }
    }
    ::closedir(dir);
  }
  return total;
}

// Watches the unit until a transfer has begun and ended (or done() says the client gave up).
// Polls every 100 us: well under a character time, and the unit's lock is held only for a look.
template <class Done>
Timing Watch(cv::CSimServer& server, pid_t tool, Done&& done) {
  Timing t;
  const auto active = [&] { return server.WithUnit([](cv::CSimUnit& u) { return u.TransferActive(); }); };
  const auto limit = Clock::now() + std::chrono::minutes(10);
  std::optional<Clock::time_point> began;
  double cpuAtStart = 0;
  double switchesAtStart = 0;
  while (Clock::now() < limit) {
    const bool now = active();
    if (!began && now) {
      began = Clock::now();
      if (tool > 0) {
        cpuAtStart = ProcessCpuSeconds(tool);
        switchesAtStart = ProcessSwitches(tool);
      }
    } else if (began && !now) {
      t.seconds = std::chrono::duration<double>(Clock::now() - *began).count();
      if (tool > 0) {
        t.cpuSeconds = ProcessCpuSeconds(tool) - cpuAtStart;
        t.switches = ProcessSwitches(tool) - switchesAtStart;
      }
      t.ok = true;
      return t;
    }
    if (done()) break;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  t.error = began ? "the transfer did not end" : "no transfer began";
  return t;
}

std::unique_ptr<cv::CSimServer> StartUnit(bool tcp, const Line& line, std::string* error) {
  cv::SimServerOptions o;
  o.transport = tcp ? cv::SimServerOptions::Transport::kTcp : cv::SimServerOptions::Transport::kPty;
  o.baud = line.baud;
  o.turnaroundMs = line.turnaroundMs;
  o.wholeAnswers = line.wholeAnswers;
  o.recordExchanges = true;
  o.restartDelayMs = 100;
  auto server = std::make_unique<cv::CSimServer>(o, cv::CSimUnit(cv::SimModel::kCV3200, cv::SimMode::kBootLoader));
  if (!server->Start(error)) return nullptr;
  return server;
}

Timing RunReference(bool tcp, const Line& line, const std::vector<std::uint8_t>& image) {
  Timing t;
  auto server = StartUnit(tcp, line, &t.error);
  if (!server) return t;
  std::string error;
  std::atomic<bool> finished{false};
  bool passed = false;
  std::thread client([&] {
    passed = cv::bench::RunReferenceTransfer(server->SlavePath(), tcp ? server->Port() : 0, image, &error);
    finished = true;
  });
  // The reference ends only after the unit's last "A", after which the watch has seen the end.
  t = Watch(*server, 0, [&] { return finished.load(); });
  client.join();
  t.exchanges = server->TakeExchanges();
  if (!passed) {
    t.ok = false;
    t.error = error;
  }
  return t;
}

pid_t Spawn(const std::vector<std::string>& argv, const std::string& logPath) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  std::FILE* log = std::fopen(logPath.c_str(), "w");
  if (log) {
    ::dup2(::fileno(log), 1);
    ::dup2(::fileno(log), 2);
  }
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  ::execvp(args[0], args.data());
  std::perror(args[0]);
  ::_exit(127);
}

int WaitExit(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<std::string> FlashArgs(const Options& opt, bool tcp, cv::CSimServer& server, const std::string& file) {
  if (tcp) return {opt.cvctl, "--tcp", "127.0.0.1:" + std::to_string(server.Port()), "flash", file};
  return {opt.cvctl, "--port", server.SlavePath(), "flash", file};
}

Timing RunTool(const Options& opt, bool tcp, const Line& line, const std::string& file, const std::string& work) {
  Timing t;
  auto server = StartUnit(tcp, line, &t.error);
  if (!server) return t;
  const std::string log = work + "/cvctl.log";
  const pid_t pid = Spawn(FlashArgs(opt, tcp, *server, file), log);
  bool exited = false;
  int status = 0;
  t = Watch(*server, pid, [&] {
    if (::waitpid(pid, &status, WNOHANG) == pid) exited = true;
    return exited;
  });
  const int code = exited ? (WIFEXITED(status) ? WEXITSTATUS(status) : 128) : WaitExit(pid);
  t.exchanges = server->TakeExchanges();
  if (code != 0) {
    t.ok = false;
    t.error = "cvctl flash ended with status " + std::to_string(code) + " (see " + log + ")";
  }
  return t;
}

// Instructions the tool executes (all threads), counted by callgrind; nullopt when it failed.
std::optional<double> CountInstructions(const Options& opt, const std::string& file, const std::string& work) {
  std::string error;
  auto server = StartUnit(false, Line{0, 0}, &error);
  if (!server) return std::nullopt;
  const std::string vlog = work + "/callgrind.log";
  std::vector<std::string> argv = {opt.valgrind, "--tool=callgrind", "--callgrind-out-file=/dev/null",
                                   "--log-file=" + vlog};
  for (const auto& a : FlashArgs(opt, false, *server, file)) argv.push_back(a);
  if (WaitExit(Spawn(argv, work + "/cvctl-callgrind.log")) != 0) return std::nullopt;
  std::ifstream in(vlog);
  std::string text;
  while (std::getline(in, text)) {
    const std::size_t at = text.find("Collected :");
    if (at != std::string::npos) return std::stod(text.substr(at + 11));
  }
  return std::nullopt;
}

bool Pack(const Options& opt, const std::vector<std::uint8_t>& image, const std::string& work, const std::string& name,
          std::string* file) {
  const std::string bin = work + "/" + name + ".bin";
  *file = work + "/" + name + ".znf";
  std::ofstream(bin, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                             static_cast<std::streamsize>(image.size()));
  return WaitExit(Spawn({opt.cvctl, "pack", bin, "--device", "ZN-CV3200", "--version", "3.00", "--date",
                         "2026-01-01", "-o", *file},
                        work + "/pack.log")) == 0;
}

// What the wire itself takes for the span the watch measures, with character time c and
// turnaround T: "(OKAY)" after "(DownFW)", S/A, the echoes of "01" and "00", O/A, per chunk 32
// characters out and the last echo back (33c + T), per block but the last F/A, and the last X.
double WireModel(const Line& line, std::size_t imageBytes) {
  const double c = 10.0 / line.baud;
  const double T = line.turnaroundMs / 1000.0;
  const double blocks = static_cast<double>((imageBytes + 255) / 256);
  return (6 * c + T) + (2 * c + T) + 2 * (3 * c + T) + (2 * c + T) + blocks * 16 * (33 * c + T) +
         (blocks - 1) * (2 * c + T) + c;
}

// One chunk's exchange on the wire: 32 characters out, the last one's echo back, the turnaround.
double ChunkModel(const Line& line) { return 33 * 10.0 / line.baud + line.turnaroundMs / 1000.0; }

// Instructions per KiB of image: two image sizes, so that start-up and the steps around the
// transfer cancel out.
bool ReportInstructions(const Options& opt, const std::string& work) {
  std::fprintf(stderr, "flash_wire: callgrind...\n");
  std::string small, large;
  const auto a = MakeImage(opt.callgrindKib[0]);
  const auto b = MakeImage(opt.callgrindKib[1]);
  std::optional<double> ia, ib;
  if (Pack(opt, a, work, "cg-small", &small) && Pack(opt, b, work, "cg-large", &large)) {
    ia = CountInstructions(opt, small, work);
    ib = CountInstructions(opt, large, work);
  }
  if (!ia || !ib) {
    std::printf("\ncallgrind count failed (see %s/callgrind.log)\n", work.c_str());
    return false;
  }
  std::printf("\ncvctl flash instructions per KiB of image (callgrind, %d KiB minus %d KiB, pseudo-terminal): %.0f\n",
              opt.callgrindKib[1], opt.callgrindKib[0], (*ib - *ia) / (opt.callgrindKib[1] - opt.callgrindKib[0]));
  return true;
}

void Usage() {
  std::fprintf(stderr,
               "usage: flash_wire --cvctl PATH [--valgrind PATH] [--callgrind-only] [--paced-kib N] [--unpaced-kib N]\n"
               "  flashes one image through a minimal stop-and-wait client and through cvctl flash\n"
               "  against the simulated unit, and prints the ratios side by side\n");
}

void Require(const Timing& t, const char* what) {
  if (t.ok) return;
  std::fprintf(stderr, "flash_wire: %s: %s\n", what, t.error.c_str());
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  Options opt;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    if (a == "--cvctl" && v) opt.cvctl = argv[++i];
    else if (a == "--valgrind" && v) opt.valgrind = argv[++i];
    else if (a == "--callgrind-only") opt.callgrindOnly = true;
    else if (a == "--paced-kib" && v) opt.pacedKib = std::max(1, std::atoi(argv[++i]));
    else if (a == "--unpaced-kib" && v) opt.unpacedKib = std::max(1, std::atoi(argv[++i]));
    else {
      Usage();
      return 2;
    }
  }
  if (opt.cvctl.empty()) {
    Usage();
    return 2;
  }
  char workTemplate[] = "/tmp/flash-wire-XXXXXX";
  if (!::mkdtemp(workTemplate)) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string work = workTemplate;

  if (opt.callgrindOnly) {
    if (opt.valgrind.empty()) opt.valgrind = "valgrind";
    return ReportInstructions(opt, work) ? 0 : 1;
  }
  const auto paced = MakeImage(opt.pacedKib);
  const auto unpaced = MakeImage(opt.unpacedKib);
  std::string pacedFile, unpacedFile;
  if (!Pack(opt, paced, work, "paced", &pacedFile) || !Pack(opt, unpaced, work, "unpaced", &unpacedFile)) {
    std::fprintf(stderr, "flash_wire: cvctl pack failed (see %s/pack.log)\n", work.c_str());
    return 1;
  }

  auto row = [](const char* name, double a, double b, const char* format) {
    std::printf("%-44s ", name);
    std::printf(format, a);
    std::printf(" ");
    std::printf(format, b);
    std::printf("\n");
  };
  for (const bool whole : {false, true}) {
    const Line lines[] = {{115200, 1, whole}, {57600, 1, whole}};
    std::printf("%sPaced transfer of a %d KiB image over a pseudo-terminal, %s\n", whole ? "\n" : "", opt.pacedKib,
                whole ? "each answer handed over whole at its last character's time (a USB virtual port)"
                      : "one character at a time (a UART without a receive FIFO)");
    std::printf("%-44s %18s %18s\n", "(seconds from \"(DownFW)\" to the last \"X\")", "115200 baud, 1 ms",
                "57600 baud, 1 ms");
    Timing ref[2], tool[2];
    double model[2], exchange[2];
    for (int i = 0; i < 2; ++i) {
      std::fprintf(stderr, "flash_wire: %d baud%s: reference...\n", lines[i].baud, whole ? ", whole answers" : "");
      ref[i] = RunReference(false, lines[i], paced);
      Require(ref[i], "reference");
      std::fprintf(stderr, "flash_wire: %d baud%s: cvctl flash...\n", lines[i].baud, whole ? ", whole answers" : "");
      tool[i] = RunTool(opt, false, lines[i], pacedFile, work);
      Require(tool[i], "cvctl flash");
      model[i] = WireModel(lines[i], paced.size());
      exchange[i] = 1e6 * ChunkModel(lines[i]);
    }
    row("wire model (s)", model[0], model[1], "%18.3f");
    row("reference (s)", ref[0].seconds, ref[1].seconds, "%18.3f");
    row("cvctl flash (s)", tool[0].seconds, tool[1].seconds, "%18.3f");
    row("model / reference (goal >= 0.97)", model[0] / ref[0].seconds, model[1] / ref[1].seconds, "%18.3f");
    row("efficiency ref / tool (goal >= 0.98)", ref[0].seconds / tool[0].seconds, ref[1].seconds / tool[1].seconds,
        "%18.3f");
    row("tool CPU / wall, % (goal <= 2)", 100 * tool[0].cpuSeconds / tool[0].seconds,
        100 * tool[1].cpuSeconds / tool[1].seconds, "%18.2f");
    row("tool context switches per chunk", tool[0].switches / (paced.size() / 16.0),
        tool[1].switches / (paced.size() / 16.0), "%18.1f");
    // The same ratios from medians per exchange, which the rare stall of a shared machine (a
    // descheduled virtual processor costs milliseconds) does not move.
    row("unit's last byte late, median (us)", LateUs(ref[0]), LateUs(ref[1]), "%18.1f");
    row("reaction to an answer, median (us): ref", ReactionUs(ref[0]), ReactionUs(ref[1]), "%18.1f");
    row("reaction to an answer, median (us): cvctl", ReactionUs(tool[0]), ReactionUs(tool[1]), "%18.1f");
    row("model / reference per chunk, medians", exchange[0] / (exchange[0] + LateUs(ref[0]) + ReactionUs(ref[0])),
        exchange[1] / (exchange[1] + LateUs(ref[1]) + ReactionUs(ref[1])), "%18.3f");
    row("efficiency per chunk, medians", (exchange[0] + ReactionUs(ref[0])) / (exchange[0] + ReactionUs(tool[0])),
        (exchange[1] + ReactionUs(ref[1])) / (exchange[1] + ReactionUs(tool[1])), "%18.3f");
  }

  std::printf("\nUnpaced transfer of a %d KiB image: image bytes per second / 5760 (115200 baud's image rate)\n",
              opt.unpacedKib);
  std::printf("%-44s %18s %18s\n", "", "pseudo-terminal", "loopback TCP");
  Timing uref[2], utool[2];
  for (int i = 0; i < 2; ++i) {
    const bool tcp = i == 1;
    std::fprintf(stderr, "flash_wire: unpaced %s: reference...\n", tcp ? "TCP" : "pty");
    uref[i] = RunReference(tcp, Line{0, 0}, unpaced);
    Require(uref[i], "unpaced reference");
    std::fprintf(stderr, "flash_wire: unpaced %s: cvctl flash...\n", tcp ? "TCP" : "pty");
    utool[i] = RunTool(opt, tcp, Line{0, 0}, unpacedFile, work);
    Require(utool[i], "unpaced cvctl flash");
  }
  const double bytes = static_cast<double>(unpaced.size());
  row("reference us per chunk round trip", 1e6 * uref[0].seconds / (bytes / 16), 1e6 * uref[1].seconds / (bytes / 16),
      "%18.1f");
  row("reference (x wire)", bytes / uref[0].seconds / 5760, bytes / uref[1].seconds / 5760, "%18.1f");
  row("cvctl flash (x wire, goal >= 100)", bytes / utool[0].seconds / 5760, bytes / utool[1].seconds / 5760,
      "%18.1f");
  row("cvctl us per chunk round trip", 1e6 * utool[0].seconds / (bytes / 16), 1e6 * utool[1].seconds / (bytes / 16),
      "%18.1f");
  row("cvctl CPU / wall, %", 100 * utool[0].cpuSeconds / utool[0].seconds,
      100 * utool[1].cpuSeconds / utool[1].seconds, "%18.1f");
  row("cvctl rate / reference rate", uref[0].seconds / utool[0].seconds, uref[1].seconds / utool[1].seconds,
      "%18.3f");
  row("reaction to an answer, median (us): ref", ReactionUs(uref[0]), ReactionUs(uref[1]), "%18.1f");
  row("reaction to an answer, median (us): cvctl", ReactionUs(utool[0]), ReactionUs(utool[1]), "%18.1f");
  row("cvctl context switches per chunk", utool[0].switches / (bytes / 16), utool[1].switches / (bytes / 16),
      "%18.1f");

  if (!opt.valgrind.empty()) ReportInstructions(opt, work);
  std::string cleanup = "rm -rf '" + work + "'";
  [[maybe_unused]] int rc = std::system(cleanup.c_str());
  return 0;
}
