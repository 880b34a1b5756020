#include "cli/Progress.h"

#include <cstdio>

namespace cv::cli {

std::string ProgressBar(int percent, long bytesDone, long bytesTotal, double bytesPerSecond, int width) {
  const int filled = percent * width / 100;
  std::string bar = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                    std::string(static_cast<std::size_t>(width - filled), ' ') + "]";
  char tail[96];
  if (bytesPerSecond > 0) {
    const long left = static_cast<long>((bytesTotal - bytesDone) / bytesPerSecond + 0.5);
    std::snprintf(tail, sizeof tail, " %3d%%  %ld/%ld bytes  %.1f KB/s  %ld:%02ld left", percent,
                  bytesDone, bytesTotal, bytesPerSecond / 1024.0, left / 60, left % 60);
  } else {
    std::snprintf(tail, sizeof tail, " %3d%%  %ld/%ld bytes", percent, bytesDone, bytesTotal);
  }
  return bar + tail;
}

std::string ProgressLine(int blocksDone, int totalBlocks, long bytesSent, int& lastPercent) {
  if (totalBlocks <= 0) return {};
  const int percent = blocksDone * 100 / totalBlocks;
  if (percent == lastPercent || percent <= 0) return {};
  lastPercent = percent;
  char line[64];
  if (percent == 100) {
    std::snprintf(line, sizeof line, "Progress = %2d%%,  Block END\r\n", percent);
  } else {
    std::snprintf(line, sizeof line, "Progress = %2d%%,  Block%03ld\r\n", percent, bytesSent / 1024);
  }
  return line;
}

}  // namespace cv::cli
