#pragma once
// What a simulated unit has received, in order: the tests' view of the wire from the unit's side.
#include <algorithm>
#include <string>
#include <vector>

#include "sim/SimServer.h"

namespace cv::test {

inline std::vector<std::string> ReceivedBy(CSimServer& unit) {
  return unit.WithUnit([](CSimUnit& u) {
    std::vector<std::string> received;
    for (const SimTraceEntry& e : u.Trace())
      if (e.kind == SimTraceEntry::Kind::kReceived) received.push_back(e.text);
    return received;
  });
}

// How many times the unit received exactly this command.
inline long TimesReceived(CSimServer& unit, const std::string& command) {
  const auto all = ReceivedBy(unit);
  return static_cast<long>(std::count(all.begin(), all.end(), command));
}

}  // namespace cv::test
