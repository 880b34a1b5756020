#pragma once
// How a firmware transfer's progress reads, the same in the desktop program and in cvctl: the
// progress page's log line each time the whole percentage changes, and the bytes sent with the
// rate and the time left.
#include <string>

namespace cv {

// The log line for a block, or empty when the percentage did not change or is still 0:
// "Progress = %2d%%,  Block%03d\r\n" (kilobytes sent) or "Progress = 100%,  Block END\r\n".
// lastPercent is the percentage of the last line made (-1 before the first); updated when a
// line is made.
std::string ProgressLine(int blocksDone, int totalBlocks, long bytesSent, int& lastPercent);

// "12288 of 65536 bytes sent, 11.3 KB/s, 0:05 left"; without a rate yet, only the bytes; once
// everything is sent, "65536 bytes sent in 0:12". seconds: since the transfer started.
std::string TransferRateText(long bytesDone, long bytesTotal, double seconds);

// "11.3 KB/s" and "1:05" (minutes and seconds), the pieces both front ends show.
std::string RateText(double bytesPerSecond);
std::string MinutesSeconds(long seconds);
// The seconds left at a rate; 0 without a rate.
long SecondsLeft(long bytesDone, long bytesTotal, double bytesPerSecond);

}  // namespace cv
