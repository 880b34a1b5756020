#pragma once
// How the windows show texts that came from a unit or a firmware file: any byte may be there,
// so control characters and bytes above 0x7F are shown escaped ("\x1B"), never acted upon.
#include <QString>
#include <string_view>

#include "protocol/PrintableText.h"

namespace cv::gui {

inline QString FromUnit(std::string_view text) { return QString::fromStdString(PrintableText(text)); }

// A version as the pages show it: "Ver" and the unit's text ("Ver1.10").
inline QString VersionText(std::string_view version) { return QStringLiteral("Ver") + FromUnit(version); }

}  // namespace cv::gui
