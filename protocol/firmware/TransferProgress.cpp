/*
 * Formats a transfer's progress as text: a log line each time the truncated whole percentage moves
 * on, a bytes-sent line with rate and time left, and the rate and minutes:seconds pieces these are
 * built from.
 */
#include "protocol/firmware/TransferProgress.h"

#include <cstdio>

namespace cv {

std::string MinutesSeconds(long seconds) {
  char text[32];
  // 65 seconds gives "1:05".
  std::snprintf(text, sizeof text, "%ld:%02ld", seconds / 60, seconds % 60);
  return text;
}

std::string RateText(double bytesPerSecond) {
  char text[32];
  // 11571 bytes per second gives "11.3 KB/s".
  std::snprintf(text, sizeof text, "%.1f KB/s", bytesPerSecond / 1024.0);
  return text;
}

long SecondsLeft(long bytesDone, long bytesTotal, double bytesPerSecond) {
  if (bytesPerSecond <= 0 || bytesDone >= bytesTotal) return 0;
  // Rounded to the nearest second: 53248 bytes left at 11571 B/s is 4.6, giving 5.
  return static_cast<long>((bytesTotal - bytesDone) / bytesPerSecond + 0.5);
}

std::string ProgressLine(int blocksDone, int totalBlocks, long bytesSent, int& lastPercent) {
  if (totalBlocks <= 0) return {};
  // Truncated, and computed in long long so blocksDone * 100 cannot overflow int: 3 of 64 blocks
  // gives 300 / 64 = 4.
  const int percent = static_cast<int>(static_cast<long long>(blocksDone) * 100 / totalBlocks);
  // Several blocks inside the same percentage produce only one line.
  if (percent == lastPercent || percent <= 0) return {};
  lastPercent = percent;
  char line[64];
  if (percent == 100) {
    std::snprintf(line, sizeof line, "Progress = %2d%%,  Block END\r\n", percent);
  } else {
    // The number shown is whole kilobytes sent: 12288 bytes gives "Block012".
    std::snprintf(line, sizeof line, "Progress = %2d%%,  Block%03ld\r\n", percent, bytesSent / 1024);
  }
  return line;
}

std::string TransferRateText(long bytesDone, long bytesTotal, double seconds) {
  if (bytesTotal > 0 && bytesDone >= bytesTotal) {
    return std::to_string(bytesTotal) + " bytes sent in " + MinutesSeconds(static_cast<long>(seconds + 0.5));
  }
  const std::string sent = std::to_string(bytesDone) + " of " + std::to_string(bytesTotal) + " bytes sent";
  // No rate in the first 0.2 s or while nothing is sent, which also keeps the division off zero.
  if (seconds <= 0.2 || bytesDone <= 0) return sent;
  const double rate = bytesDone / seconds;
  return sent + ", " + RateText(rate) + ", " + MinutesSeconds(SecondsLeft(bytesDone, bytesTotal, rate)) + " left";
}

}  // namespace cv
