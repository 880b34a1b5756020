#pragma once
#include <ostream>

#include "cli/CommandLine.h"
#include "cli/ExitCodes.h"

namespace cv::cli {

// cvctl flash FILE.znf [--force]: the firmware download wizard without its windows.
ExitCode RunFlash(const CommandLine& cl, std::ostream& out, std::ostream& err, bool errIsTerminal);

}  // namespace cv::cli
