#pragma once
// The text that sets the unit's clock from the PC's local time: the date line, then the time
// line, each ended by CR LF. The unit takes Monday as day 1 and Sunday as day 7, the year in two
// digits, and the seconds are always sent as 00 (the unit starts its minute when it takes the
// text).
#include <QDateTime>
#include <string>

namespace cv::gui {

// "SETDATE[d.MM-DD-YY]\r\nSETTIME[hh:mm:00]\r\n"; at most 49 characters.
std::string ClockSettingText(const QDateTime& localTime);

}  // namespace cv::gui
