#pragma once
// The help of each cvctl command ("cvctl flash --help"): its usage line and what it does.
#include <optional>
#include <string>

namespace cv::cli {

// Nothing for a name that is not a command; the caller then shows the global usage.
std::optional<std::string> CommandHelpText(const std::string& command);

}  // namespace cv::cli
