#pragma once
// What a new unit name may hold. The name travels inside "(SaveUN<...>)": a parenthesis or an
// angle bracket would end or restart the unit's frame, and the unit shows printable ASCII only,
// so such names are refused before anything is sent (cvctl refuses them the same way).
#include <QString>

namespace cv::gui {

// True when every character is printable ASCII other than ( ) < >.
bool IsSendableUnitName(const QString& name);

// Shown when a name is refused.
inline constexpr const char* kUnitNameRefused =
    "The unit name was not sent: it may hold printable ASCII characters other than ( ) < > only.";

}  // namespace cv::gui
