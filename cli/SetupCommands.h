#pragma once
// cvctl's setup commands: info, get, set, calibrate, defaults. Each checks its arguments before
// anything is sent, then drives the setup engine through its headless pages.
#include <ostream>

#include "cli/CommandLine.h"
#include "cli/ExitCodes.h"

namespace cv::cli {

ExitCode RunInfo(const CommandLine& cl, std::ostream& out, std::ostream& err);
ExitCode RunGet(const CommandLine& cl, std::ostream& out, std::ostream& err);
ExitCode RunSet(const CommandLine& cl, std::ostream& out, std::ostream& err);
ExitCode RunCalibrate(const CommandLine& cl, std::ostream& out, std::ostream& err);
ExitCode RunDefaults(const CommandLine& cl, std::ostream& out, std::ostream& err);

// The clock-setting text for a local time: "SETDATE[%d.%02d-%02d-%02d]\r\nSETTIME[%02d:%02d:%02d]\r\n"
// with the day of the week (Monday 1 .. Sunday 7), month, day, year - 2000, hour, minute and 00.
std::string ClockSettingText(int weekdayMon1Sun7, int month, int day, int year, int hour, int minute);

}  // namespace cv::cli
