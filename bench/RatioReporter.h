#pragma once
// Speed is reported as a ratio to a reference measured in the same run, on the same machine:
// the usual Google Benchmark table, then "subject / reference" CPU-time ratios per argument.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace cv::bench {

struct RatioPair {
  std::string subject;    // benchmark name without its argument, e.g. "BM_TransferDirect"
  std::string reference;  // e.g. "BM_ReferenceHexEncode"
};

class CRatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit CRatioReporter(std::vector<RatioPair> pairs) : m_pairs(std::move(pairs)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // In seconds: benchmarks may report in different time units.
      if (run.run_type == Run::RT_Iteration)
        m_times[run.benchmark_name()] = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& pair : m_pairs) {
      for (const auto& [name, time] : m_times) {
        if (!name.starts_with(pair.subject + "/")) continue;
        const std::string arg = name.substr(pair.subject.size() + 1);
        const auto ref = m_times.find(pair.reference + "/" + arg);
        if (ref == m_times.end() || ref->second <= 0) continue;
        std::printf("%s / %s, %s: %.2f x the reference's time\n", pair.subject.c_str(),
                    pair.reference.c_str(), arg.c_str(), time / ref->second);
      }
    }
  }

 private:
  std::vector<RatioPair> m_pairs;
  std::map<std::string, double> m_times;
};

inline int RunWithRatios(int argc, char** argv, std::vector<RatioPair> pairs) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  CRatioReporter reporter(std::move(pairs));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace cv::bench
