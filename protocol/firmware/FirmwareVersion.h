#pragma once
// Firmware versions as both front ends compare them: dotted whole numbers ("2.3" < "2.10"),
// missing parts counting as 0 ("2.1" == "2.1.0"). Blanks around the text and around the dots are
// ignored, so a version read from the unit compares equal to the file's.
#include <optional>
#include <string_view>

namespace cv {

enum class VersionOrder { kOlder, kSame, kNewer };

// How candidate stands to installed; nothing when either text is not a dotted number.
std::optional<VersionOrder> CompareVersions(std::string_view candidate, std::string_view installed);

}  // namespace cv
