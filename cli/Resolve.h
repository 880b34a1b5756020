#pragma once
#include <optional>
#include <string>

namespace cv::cli {

// The dotted IPv4 address of a host name or address text; nothing when it cannot be found.
std::optional<std::string> ResolveIPv4(const std::string& host);

}  // namespace cv::cli
