#pragma once
// Runs one cvctl per unit as a child process, at most jobs at once: each unit has its own engine
// and link, and a unit that hangs or fails touches no other. The children's --json result and
// their error line make each unit's outcome; their progress lines feed the live display.
#include <functional>
#include <string>
#include <vector>

#include "cli/FleetOutcome.h"
#include "cli/FleetTargets.h"

namespace cv::cli {

// What the live display is told: a unit started, made progress ("45%"), or ended.
struct FleetEvent {
  enum class Kind { kStarted, kProgress, kEnded } kind;
  std::size_t index;  // into the units
  int percent = -1;
  const FleetOutcome* outcome = nullptr;  // kEnded
};

class CFleetRunner {
 public:
  // program: cvctl itself; args: the command and options every unit gets after its own
  // --port/--tcp. logDir, when not empty: each unit writes its support log there as unit-N.log.
  CFleetRunner(std::string program, std::vector<std::string> args, int jobs, std::string logDir = {});

  std::function<void(const FleetEvent&)> onEvent;

  // Outcomes in the units' order.
  std::vector<FleetOutcome> Run(const std::vector<FleetUnit>& units);

  static std::string LogPathFor(const std::string& logDir, std::size_t index);

 private:
  std::string m_program;
  std::vector<std::string> m_args;
  int m_jobs;
  std::string m_logDir;
};

}  // namespace cv::cli
