/*
 * Formats the progress page's texts: a log line for each new whole percentage, and the rate line
 * with bytes, speed and time left.
 */
#include "ui/download/ProgressLines.h"

#include <cstdio>

namespace cv::gui {
namespace {

std::string MinutesSeconds(long seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", seconds / 60, seconds % 60);
  return text;
}

}  // namespace

void CProgressLines::Start(int totalBlocks) {
  m_total = totalBlocks;
  m_lastPercent = -1;
}

std::string CProgressLines::Progress(int blocksDone, long bytesSent) {
  if (m_total <= 0) return {};
  // The product is taken in long long so a large block count times 100 cannot overflow; 37 of 120
  // blocks gives 30.
  const int percent = static_cast<int>(static_cast<long long>(blocksDone) * 100 / m_total);
  if (percent == m_lastPercent || percent <= 0) return {};
  m_lastPercent = percent;
  char line[64];
  if (percent == 100) {
    std::snprintf(line, sizeof line, "Progress = %2d%%,  Block END\r\n", percent);
  } else {
    std::snprintf(line, sizeof line, "Progress = %2d%%,  Block%03ld\r\n", percent, bytesSent / 1024);
  }
  return line;
}

std::string TransferRateText(long bytesDone, long bytesTotal, double seconds) {
  char text[128];
  if (bytesTotal > 0 && bytesDone >= bytesTotal) {
    std::snprintf(text, sizeof text, "%ld bytes sent in %s", bytesTotal,
                  MinutesSeconds(static_cast<long>(seconds + 0.5)).c_str());
    return text;
  }
  // No rate is shown in the first 0.2 s or before any byte has gone, which also keeps the rate
  // below from being 0 as a divisor.
  if (seconds <= 0.2 || bytesDone <= 0) {
    std::snprintf(text, sizeof text, "%ld of %ld bytes sent", bytesDone, bytesTotal);
    return text;
  }
  // 12288 bytes after 1.5 s give 8192 B/s, shown as "8.0 KB/s"; the 53248 bytes left take 6.5 s,
  // rounded to "0:07".
  const double rate = bytesDone / seconds;
  const long left = static_cast<long>((bytesTotal - bytesDone) / rate + 0.5);
  std::snprintf(text, sizeof text, "%ld of %ld bytes sent, %.1f KB/s, %s left", bytesDone, bytesTotal,
                rate / 1024.0, MinutesSeconds(left).c_str());
  return text;
}

}  // namespace cv::gui
