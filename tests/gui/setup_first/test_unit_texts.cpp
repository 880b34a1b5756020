// The unit page's texts without a unit: the clock-setting text built from a local time, and which
// new unit names can travel inside a command.
#include <gtest/gtest.h>

#include <QDateTime>
#include <string>

#include "ui/setup/ClockText.h"
#include "ui/setup/Rs232Modes.h"
#include "ui/setup/UnitNameText.h"

namespace cv::test {
namespace {

struct ClockCase {
  QDateTime local;
  const char* text;
};

// The date is sent as day-of-week.MM-DD-YY, with Monday as 1; 2025-03-09 is a Sunday, giving
// "7.03-09-25", and 2009-12-31 and 2024-02-29 are Thursdays, giving 4; the seconds are always sent
// as 00.
TEST(ClockSettingText, DayOfWeekFromMondayTwoDigitYearAndNoSeconds) {
  const ClockCase cases[] = {
      {{{2025, 3, 9}, {14, 5, 37}}, "SETDATE[7.03-09-25]\r\nSETTIME[14:05:00]\r\n"},  // a Sunday
      {{{2025, 3, 10}, {0, 0, 0}}, "SETDATE[1.03-10-25]\r\nSETTIME[00:00:00]\r\n"},   // a Monday
      {{{2009, 12, 31}, {23, 59, 59}}, "SETDATE[4.12-31-09]\r\nSETTIME[23:59:00]\r\n"},
      {{{2024, 2, 29}, {9, 7, 1}}, "SETDATE[4.02-29-24]\r\nSETTIME[09:07:00]\r\n"},
      {{{2000, 1, 1}, {12, 30, 0}}, "SETDATE[6.01-01-00]\r\nSETTIME[12:30:00]\r\n"},  // a Saturday
  };
  for (const ClockCase& c : cases) {
    EXPECT_EQ(gui::ClockSettingText(c.local), c.text) << c.local.toString().toStdString();
  }
}

// Only printable ASCII passes, without parentheses or angle brackets; tab, newline, DEL and the
// non-ASCII "é" are refused, while the empty name is accepted.
TEST(UnitName, OnlyPrintableAsciiWithoutFrameCharactersIsSent) {
  const std::pair<const char*, bool> cases[] = {
      {"", true},           {"Lobby", true},    {"Room 12 - East!", true}, {"a_b.c/d:e;f", true},
      {"Hall (A)", false},  {"a<b", false},     {"b>", false},             {")", false},
      {"tab\there", false}, {"new\nline", false}, {"caf\u00e9", false},    {"\x7f", false},
  };
  for (const auto& [name, sendable] : cases) {
    EXPECT_EQ(gui::IsSendableUnitName(QString::fromUtf8(name)), sendable) << name;
  }
}

TEST(Rs232Modes, Cv3100ModesTravelAs0_5_7AndComeBackToTheirEntries) {
  // For a CV3100 (first argument true), list positions 0, 1 and 2 are written as 0, 5 and 7, and
  // each of these reads back to its own position.
  const std::pair<int, int> written[] = {{0, 0}, {1, 5}, {2, 7}};
  for (const auto& [position, rc] : written) {
    EXPECT_EQ(gui::RcFromPosition(true, position), rc);
    EXPECT_EQ(gui::PositionFromRc(true, rc), position);
  }
  // Read back: anything up to 4 is Port Mode; other values keep their number (no entry).
  const std::pair<int, int> read[] = {{-3, 0}, {3, 0}, {4, 0}, {6, 6}, {8, 8}, {255, 255}};
  // Even negative values such as -3 read back as position 0, while 6, 8 and 255 come back
  // unchanged as positions with no entry.
  for (const auto& [rc, position] : read) EXPECT_EQ(gui::PositionFromRc(true, rc), position) << rc;
  // Otherwise the position and the written value are the same number for 0 to 4.
  for (int v = 0; v < 5; ++v) {
    EXPECT_EQ(gui::RcFromPosition(false, v), v);
    EXPECT_EQ(gui::PositionFromRc(false, v), v);
  }
}

TEST(Rs232Modes, LineSettingsFollowTheControlMode) {
  struct Case {
    bool cv3100;
    int position;
    bool baud, others, allowed;
  };
  // On a CV3100 only position 2 enables the baud list, and never the other lists; on other models
  // position 1 and above enables both lists; position 0, and -1, disable everything.
  const Case cases[] = {
      {true, 0, false, false, false}, {true, 1, false, false, false}, {true, 2, true, false, true},
      {true, -1, false, false, false}, {false, 0, false, false, false}, {false, 1, true, true, true},
      {false, 4, true, true, true},
  };
  for (const Case& c : cases) {
    const gui::LineListsEnabled lists = gui::LineListsFor(c.cv3100, c.position);
    EXPECT_EQ(lists.baud, c.baud) << c.cv3100 << " " << c.position;
    EXPECT_EQ(lists.others, c.others) << c.cv3100 << " " << c.position;
    EXPECT_EQ(gui::LineSettingsAllowed(c.cv3100, c.position), c.allowed) << c.cv3100 << " " << c.position;
  }
  // The CV3100 offers 3 control modes and other models 5, matching the positions covered above.
  EXPECT_EQ(gui::Rs232ControlModes(true).size(), 3u);
  EXPECT_EQ(gui::Rs232ControlModes(false).size(), 5u);
}

}  // namespace
}  // namespace cv::test
