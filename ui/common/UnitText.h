#pragma once
// How the windows show texts that came from a unit or a firmware file: plain bytes, one
// character each, whatever the unit put there.
#include <QString>
#include <string_view>

namespace cv::gui {

inline QString FromUnit(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// A version as the pages show it: "Ver" and the unit's text ("Ver1.10").
inline QString VersionText(std::string_view version) { return QStringLiteral("Ver") + FromUnit(version); }

}  // namespace cv::gui
