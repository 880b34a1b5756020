#pragma once
// backup, diff and restore: a unit's settings to and from a settings document.
#include <ostream>

#include "cli/CommandLine.h"
#include "cli/ExitCodes.h"

namespace cv::cli {

ExitCode RunBackup(const CommandLine& cl, std::ostream& out, std::ostream& err);
ExitCode RunDiff(const CommandLine& cl, std::ostream& out, std::ostream& err);
ExitCode RunRestore(const CommandLine& cl, std::ostream& out, std::ostream& err);

}  // namespace cv::cli
