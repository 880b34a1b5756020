#pragma once
// How a firmware transfer's progress is shown on stderr: a bar that redraws itself on a
// terminal, plain lines otherwise (the progress page's own log lines, ProgressLine).
#include <string>

#include "protocol/firmware/TransferProgress.h"

namespace cv::cli {

// "[##########          ]  50%  131072/262144 bytes  11.3 KB/s  0:12 left"
std::string ProgressBar(int percent, long bytesDone, long bytesTotal, double bytesPerSecond, int width = 30);

}  // namespace cv::cli
