#include "ui/setup/ClockText.h"

#include <cstdio>

namespace cv::gui {

std::string ClockSettingText(const QDateTime& localTime) {
  const QDate date = localTime.date();
  const QTime time = localTime.time();
  // The unit's buffer for the text is 50 bytes with its terminator.
  char text[50];
  std::snprintf(text, sizeof text, "SETDATE[%d.%02d-%02d-%02d]\r\nSETTIME[%02d:%02d:%02d]\r\n", date.dayOfWeek(),
                date.month(), date.day(), date.year() - 2000, time.hour(), time.minute(), 0);
  return text;
}

}  // namespace cv::gui
