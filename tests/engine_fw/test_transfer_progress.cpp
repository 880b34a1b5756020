// The progress texts both front ends show while a firmware image is sent.
#include <gtest/gtest.h>

#include "protocol/firmware/TransferProgress.h"

namespace cv {
namespace {

TEST(TransferProgress, ALogLineEachTimeTheWholePercentageChanges) {
  struct Step {
    int blocks;
    long bytes;
    const char* line;
  };
  // 3 blocks of 256 bytes: 33 %, 66 %, 100 %; a repeated block and block 0 say nothing.
  const Step steps[] = {{0, 0, ""},
                        {1, 256, "Progress = 33%,  Block000\r\n"},
                        {1, 256, ""},
                        {2, 2048, "Progress = 66%,  Block002\r\n"},
                        {3, 0, "Progress = 100%,  Block END\r\n"}};
  // last carries the last reported percentage from call to call, so a repeated block yields an
  // empty string; after the run it holds 100.
  int last = -1;
  for (const Step& step : steps) EXPECT_EQ(ProgressLine(step.blocks, 3, step.bytes, last), step.line) << step.blocks;
  EXPECT_EQ(last, 100);
  int none = -1;
  EXPECT_EQ(ProgressLine(5, 0, 0, none), "") << "no transfer, no line";
  int big = -1;
  // 262143 of 262144 blocks is 99.9996 %, expected as 99, so the percentage is truncated; 67108608
  // is 262143 * 256, and in every case here the expected Block number equals bytes / 1024.
  EXPECT_EQ(ProgressLine(262143, 262144, 67108608, big), "Progress = 99%,  Block65535\r\n")
      << "a 64 MiB image's percentage does not overflow";
}

TEST(TransferProgress, RateAndTimeLeft) {
  struct Case {
    long done, total;
    double seconds;
    const char* text;
  };
  // At 1024 bytes per KB, 12288 bytes in 1 s is 12.0 KB/s and the remaining 53248 bytes take about
  // 4.3 s, shown as 0:04; 1042432 bytes left at 6144 B/s take about 169.7 s, shown as 2:50.
  const Case cases[] = {
      {0, 65536, 0.0, "0 of 65536 bytes sent"},
      {12288, 65536, 0.1, "12288 of 65536 bytes sent"},  // too early for a rate
      {12288, 65536, 1.0, "12288 of 65536 bytes sent, 12.0 KB/s, 0:04 left"},
      {6144, 1048576, 1.0, "6144 of 1048576 bytes sent, 6.0 KB/s, 2:50 left"},
      {65536, 65536, 12.4, "65536 bytes sent in 0:12"},
  };
  for (const Case& c : cases) EXPECT_EQ(TransferRateText(c.done, c.total, c.seconds), c.text);
  // 11571.2 / 1024 is about 11.30, shown as 11.3 KB/s.
  EXPECT_EQ(RateText(11571.2), "11.3 KB/s");
  EXPECT_EQ(MinutesSeconds(65), "1:05");
  EXPECT_EQ(SecondsLeft(100, 100, 10.0), 0);
  EXPECT_EQ(SecondsLeft(0, 100, 0.0), 0) << "no rate, no estimate";
}

}  // namespace
}  // namespace cv
