/*
 * Keeps a state string per unit, updated by each runner event. On a terminal it redraws every
 * unit's line in place; otherwise it prints a line for starts, quarter steps and ends.
 */
#include "cli/FleetDisplay.h"

#include <algorithm>
#include <cstdio>

#include "cli/Progress.h"
#include "protocol/PrintableText.h"

namespace cv::cli {

CFleetDisplay::CFleetDisplay(std::ostream& err, bool terminal, const std::vector<FleetUnit>& units)
    : m_err(err), m_terminal(terminal), m_states(units.size(), "waiting") {
  for (const auto& u : units) {
    m_labels.push_back(PrintableText(u.label));
    m_width = std::max(m_width, u.label.size());
  }
}

void CFleetDisplay::Show(const FleetEvent& e) {
  std::string& state = m_states[e.index];
  std::string line;
  switch (e.kind) {
    case FleetEvent::Kind::kStarted:
      state = "working";
      line = "started";
      break;
    case FleetEvent::Kind::kProgress:
      state = ProgressBar(e.percent, e.percent, 100, 0, 20);
      // ProgressBar's text is cut at its first double space, keeping the bar and percentage for
      // the narrow column.
      state = state.substr(0, state.find("  "));  // the bar and its percentage only
      // Off a terminal only 0, 25, 50, 75 and 100 are printed, so a transfer adds at most five
      // progress lines.
      if (e.percent % 25 == 0 || e.percent == 100) line = std::to_string(e.percent) + "%";
      break;
    case FleetEvent::Kind::kEnded: {
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - m_started).count();
      char at[32];
      std::snprintf(at, sizeof at, " (%.1f s)", seconds);
      state = e.outcome->exitCode == 0
                  ? (UpToDate(*e.outcome) ? "up to date" : "done") + std::string(at)
                  : "failed, exit " + std::to_string(e.outcome->exitCode) +
                        (e.outcome->message.empty() ? "" : ": " + e.outcome->message);
      line = state;
      break;
    }
  }
  if (m_terminal) {
    Redraw();
  } else if (!line.empty()) {
    m_err << m_labels[e.index] << ": " << line << "\n" << std::flush;
  }
}

void CFleetDisplay::Redraw() {
  // After the first draw the cursor moves up one line per unit, and each line is cleared before
  // being rewritten.
  if (m_drawn) m_err << "\x1b[" << m_labels.size() << "A";
  for (std::size_t i = 0; i < m_labels.size(); ++i) {
    m_err << "\r\x1b[2K" << m_labels[i] << std::string(m_width - m_labels[i].size() + 2, ' ')
          << m_states[i] << "\n";
  }
  m_err << std::flush;
  m_drawn = true;
}

void CFleetDisplay::Close() { m_err << std::flush; }

}  // namespace cv::cli
