#pragma once
// What the progress page writes while blocks are sent: one log line each time the whole
// percentage changes, and a line of its own under the bar with the bytes sent, the rate and the
// time left.
#include <string>

namespace cv::gui {

class CProgressLines {
 public:
  // A transfer of totalBlocks blocks starts.
  void Start(int totalBlocks);
  // The engine's progress: blocks done and image bytes sent so far (0 with the last block).
  // Returns the log line ("Progress = %2d%%,  Block%03d\r\n", the kilobytes sent, or the
  // "Block END" line at 100 %), or empty when the percentage is unchanged or still 0.
  std::string Progress(int blocksDone, long bytesSent);
  int TotalBlocks() const { return m_total; }

 private:
  int m_total = 0;
  int m_lastPercent = -1;
};

// "12288 of 65536 bytes sent, 11.3 KB/s, 0:05 left"; without a rate yet, only the bytes; once
// everything is sent, "65536 bytes sent in 0:12". seconds: since the transfer started.
std::string TransferRateText(long bytesDone, long bytesTotal, double seconds);

}  // namespace cv::gui
