#pragma once
// cvctl info|flash|set on many units at once (--tcp with several units, or --all-serial).
#include <ostream>
#include <string>

#include "cli/CommandLine.h"

namespace cv::cli {

// program: the path of cvctl itself, which runs once per unit. Returns the worst unit's status.
int RunFleet(const CommandLine& cl, const std::string& program, std::ostream& out, std::ostream& err,
             bool errIsTerminal);

}  // namespace cv::cli
