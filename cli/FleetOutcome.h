#pragma once
// What one unit of a fleet run ended with, and the run's summary: the table, the JSON array
// and the exit status of the worst outcome.
#include <QJsonObject>
#include <ostream>
#include <string>
#include <vector>

#include "cli/ExitCodes.h"

namespace cv::cli {

struct FleetOutcome {
  std::string unit;     // its label
  int exitCode = -1;    // the unit's own cvctl exit status
  std::string model, before, after;
  std::string message;  // the unit's error, empty when it succeeded
  QJsonObject result;   // the command's own JSON result, when it had one
};

// The unit already ran the file's version and was left alone.
bool UpToDate(const FleetOutcome& outcome);

// Takes the unit's model and versions from its command's JSON result.
void ReadResult(FleetOutcome& outcome, const std::string& json);

// From worst to best: a lost link (a unit may be left in its boot loader), a file error, a
// refused model, a refused older version, a unit not found, a usage error, done.
int WorstExitCode(const std::vector<FleetOutcome>& outcomes);

void PrintFleetTable(std::ostream& out, const std::vector<FleetOutcome>& outcomes);
void PrintFleetJson(std::ostream& out, const std::vector<FleetOutcome>& outcomes);

}  // namespace cv::cli
