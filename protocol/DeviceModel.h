#pragma once
// Which firmware file a unit needs, from the device-name text it reports.
#include <string_view>

namespace cv {

// "CV3100" is looked for first, then "CV3200", anywhere in the text. Empty when neither is there.
inline std::string_view FirmwareModelOf(std::string_view deviceText) {
  if (deviceText.find("CV3100") != std::string_view::npos) return "CV3100";
  if (deviceText.find("CV3200") != std::string_view::npos) return "CV3200";
  return {};
}

}  // namespace cv
