#pragma once
// The live view of a fleet run on stderr: on a terminal one line per unit, redrawn in place;
// otherwise a line when a unit starts, passes each quarter of a transfer, and ends.
#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "cli/FleetRunner.h"

namespace cv::cli {

class CFleetDisplay {
 public:
  CFleetDisplay(std::ostream& err, bool terminal, const std::vector<FleetUnit>& units);
  void Show(const FleetEvent& event);
  // Leaves the cursor below the lines on a terminal.
  void Close();

 private:
  void Redraw();

  std::ostream& m_err;
  bool m_terminal;
  std::vector<std::string> m_labels;
  std::vector<std::string> m_states;
  std::size_t m_width = 0;
  bool m_drawn = false;
  std::chrono::steady_clock::time_point m_started = std::chrono::steady_clock::now();
};

}  // namespace cv::cli
