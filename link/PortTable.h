#pragma once
// The serial paths an engine scans, in order. The default table has 30 paths:
// /dev/ttyACM0..14 then /dev/ttyUSB0..14. Callers may replace it (a single --port, tests).
#include <string>
#include <vector>

namespace cv {

using PortTable = std::vector<std::string>;

PortTable DefaultPortTable();

}  // namespace cv
