/*
 * Builds one progress line: a bar filled in proportion to percent, the percent and byte counts,
 * and, only with a positive rate, the rate and the time left.
 */
#include "cli/Progress.h"

#include <cstdio>

namespace cv::cli {

std::string ProgressBar(int percent, long bytesDone, long bytesTotal, double bytesPerSecond, int width) {
  // Integer division rounds down, so 99% of 30 cells gives 29 '#'.
  const int filled = percent * width / 100;
  std::string bar = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                    std::string(static_cast<std::size_t>(width - filled), ' ') + "]";
  char tail[64];
  std::snprintf(tail, sizeof tail, " %3d%%  %ld/%ld bytes", percent, bytesDone, bytesTotal);
  if (bytesPerSecond <= 0) return bar + tail;
  return bar + tail + "  " + RateText(bytesPerSecond) + "  " +
         MinutesSeconds(SecondsLeft(bytesDone, bytesTotal, bytesPerSecond)) + " left";
}

}  // namespace cv::cli
