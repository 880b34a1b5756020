#pragma once
// The rows a tab's values make in a report, shared by get and by set's read-back.
#include <string>

#include "cli/Report.h"
#include "protocol/settings/TabValues.h"

namespace cv::cli {

void ReportLevels(CReport& report, const std::string& key, const PerChannel<int>& levels);
void ReportRs232(CReport& report, bool cv3100, const TabValues& values);

}  // namespace cv::cli
