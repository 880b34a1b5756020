#pragma once
// cvsim's command line: what to simulate, where, and with which faults.
#include <optional>
#include <string>
#include <vector>

#include "sim/SimServer.h"
#include "sim/SimUnit.h"

namespace cv {

struct SimCommandLine {
  SimServerOptions server;
  SimModel model = SimModel::kCV3200;
  bool modelGiven = false;
  SimMode mode = SimMode::kApplication;
  bool modeGiven = false;
  std::string statePath;
  std::string tracePath;
  std::string faultFile;
  SimFaults faults;
  bool help = false;
  bool version = false;
};

// Nothing, with the reason (naming the argument) in error, for a command line cvsim cannot run.
std::optional<SimCommandLine> ParseSimCommandLine(const std::vector<std::string>& args, std::string& error);

// Laid out as help2man reads it: "Usage:" on one line, then "Options:".
std::string SimUsageText();

}  // namespace cv
