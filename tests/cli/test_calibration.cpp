#include <gtest/gtest.h>

#include "protocol/SensorCalibration.h"

namespace cv {
namespace {

using Action = CSensorCalibration::Action;

// Feeds statuses from a unit whose channel detects at the levels in [from, to] and reports the
// level the calibration wrote last and how it ended.
struct Outcome {
  Action::Type end;
  int lastLevel;
  int statuses;
};

Outcome Calibrate(int channel, int from, int to) {
  CSensorCalibration cal;
  Action a = cal.Start(channel, CSensorCalibration::Kind::kVideo);
  int level = a.level;
  int statuses = 0;
  while (cal.Running() && statuses < 1000) {
    const bool detects = level >= from && level <= to;
    a = cal.OnStatus(detects ? static_cast<std::uint8_t>(1u << channel) : 0);
    ++statuses;
    if (a.type == Action::kRequest || a.type == Action::kFinished) level = a.level;
  }
  return {a.type, level, statuses};
}

TEST(SensorCalibration, SettlesInTheUpperMiddleOfTheDetectedRun) {
  // Detected at levels 3..10: steps 2..9, result step (2 + 9 + 1) / 2 = 6, level 7.
  const Outcome o = Calibrate(4, 3, 10);
  EXPECT_EQ(o.end, Action::kFinished);
  EXPECT_EQ(o.lastLevel, 7);
  EXPECT_EQ(o.statuses, 11 * 5);  // levels 1..11 sampled five times each
}

TEST(SensorCalibration, ARunOfOneLevelGivesThatLevel) {
  const Outcome o = Calibrate(0, 9, 9);
  EXPECT_EQ(o.end, Action::kFinished);
  EXPECT_EQ(o.lastLevel, 9);
}

TEST(SensorCalibration, NoDetectionStopsAfterLevel32WithLevel33Written) {
  const Outcome o = Calibrate(7, 100, 100);
  EXPECT_EQ(o.end, Action::kStopped);
  EXPECT_EQ(o.lastLevel, 33);
  EXPECT_EQ(o.statuses, 32 * 5 + 1);
}

TEST(SensorCalibration, OtherChannelsBitsDoNotCount) {
  CSensorCalibration cal;
  cal.Start(2, CSensorCalibration::Kind::kAudio);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(cal.OnStatus(0xFB).type, Action::kWait);
  const Action a = cal.OnStatus(0xFB);
  EXPECT_EQ(a.type, Action::kRequest);
  EXPECT_EQ(a.level, 2);
}

TEST(SensorCalibration, StatusTextIsUpperCaseHexOnly) {
  EXPECT_EQ(SensorStatusByte("81"), 0x81);
  EXPECT_EQ(SensorStatusByte("FF"), 0xFF);
  EXPECT_EQ(SensorStatusByte("0a"), 0x00);
  EXPECT_EQ(SensorStatusByte("A"), 0xA0);
  EXPECT_EQ(SensorStatusByte(""), 0x00);
}

}  // namespace
}  // namespace cv
