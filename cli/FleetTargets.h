#pragma once
// The units of a fleet run: the --tcp list (HOST[:PORT],... or @FILE) or the serial ports.
#include <optional>
#include <string>
#include <vector>

namespace cv::cli {

struct FleetUnit {
  std::string label;               // "10.0.0.5:23" or "/dev/ttyACM0"
  std::vector<std::string> where;  // the options that reach it: --tcp HOST:PORT or --port PATH
};

// Parses "--tcp" text with several units. Entries are HOST or HOST:PORT (port 23 by default);
// "@FILE" reads one entry a line, blank lines and '#' comments skipped. The same unit named
// twice is taken once: two connections to one unit would fight over it. On failure error says
// what is wrong (and for a file, on which line).
std::optional<std::vector<FleetUnit>> ParseTcpFleet(const std::string& list, std::string& error);

// Serial ports of the port table that exist on this computer, each one a candidate unit.
std::vector<FleetUnit> SerialCandidates();

}  // namespace cv::cli
