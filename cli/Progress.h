#pragma once
// How a firmware transfer's progress is shown on stderr: a bar that redraws itself on a
// terminal, plain lines otherwise (the progress page's own log lines).
#include <string>

namespace cv::cli {

// "[##########          ]  50%  131072/262144 bytes  11.3 KB/s  0:12 left"
std::string ProgressBar(int percent, long bytesDone, long bytesTotal, double bytesPerSecond, int width = 30);

// The progress page's log line for a block, or empty when the percentage did not change:
// "Progress = %2d%%,  Block%03d\r\n" (kilobytes sent) or "Progress = 100%,  Block END\r\n".
// lastPercent is updated when a line is made.
std::string ProgressLine(int blocksDone, int totalBlocks, long bytesSent, int& lastPercent);

}  // namespace cv::cli
