// Start-up of cvmanager until its main window is painted, and its resident memory then, each as
// a ratio to a bare Qt 6 program that shows an empty dialog, measured in the same run. Both run
// on the platform of QT_QPA_PLATFORM (offscreen unless set).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Starts the program with the probe on and waits for its "shown RSS_KB" line. Seconds until
// the line; *rssKb the memory it reported; a negative time when it never reported.
double StartOnce(const char* program, long* rssKb) {
  int out[2];
  if (pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  char* argv[] = {const_cast<char*>(program), nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  double seconds = -1;
  if (spawned == 0) {
    FILE* lines = fdopen(out[0], "r");
    char line[128];
    while (lines && std::fgets(line, sizeof line, lines)) {
      if (std::sscanf(line, "shown %ld", rssKb) == 1) {
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        break;
      }
    }
    if (lines) std::fclose(lines); else close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
  } else {
    close(out[0]);
  }
  return seconds;
}

void Start(benchmark::State& state, const char* program) {
  long rss = 0;
  double totalRss = 0;
  for (auto _ : state) {
    const double seconds = StartOnce(program, &rss);
    if (seconds < 0) {
      state.SkipWithError("the program never reported its window");
      return;
    }
    state.SetIterationTime(seconds);
    totalRss += static_cast<double>(rss);
  }
  state.counters["rss_kB"] = totalRss / static_cast<double>(state.iterations());
}

void BM_StartCvmanager(benchmark::State& state) { Start(state, CV_CVMANAGER_PATH); }
void BM_StartBareDialog(benchmark::State& state) { Start(state, CV_REFERENCE_PATH); }
BENCHMARK(BM_StartBareDialog)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_StartCvmanager)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

// The table, then the two ratios (goal: at most 1.2x the time and 1.3x the memory).
class CStartupReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      m_time[run.run_name.function_name] = run.GetAdjustedRealTime();
      const auto rss = run.counters.find("rss_kB");
      if (rss != run.counters.end()) m_rss[run.run_name.function_name] = rss->second.value;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const char* subject = "BM_StartCvmanager";
    const char* reference = "BM_StartBareDialog";
    if (m_time.count(subject) && m_time.count(reference) && m_time[reference] > 0) {
      std::printf("start-up time: cvmanager / bare dialog = %.2f x (goal <= 1.2)\n",
                  m_time[subject] / m_time[reference]);
    }
    if (m_rss.count(subject) && m_rss.count(reference) && m_rss[reference] > 0) {
      std::printf("resident memory when shown: cvmanager / bare dialog = %.2f x (goal <= 1.3)\n",
                  m_rss[subject] / m_rss[reference]);
    }
  }

 private:
  std::map<std::string, double> m_time, m_rss;
};

}  // namespace

int main(int argc, char** argv) {
  setenv("CV_STARTUP_PROBE", "1", 1);
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  benchmark::Initialize(&argc, argv);
  CStartupReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
