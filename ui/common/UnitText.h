#pragma once
// How the windows show texts that came from a unit or a firmware file: any byte may be there,
// so control characters and bytes above 0x7F are shown escaped ("\x1B"), never acted upon.
#include <QCoreApplication>
#include <QString>
#include <string_view>

#include "protocol/PrintableText.h"

namespace cv::gui {

inline QString FromUnit(std::string_view text) { return QString::fromStdString(PrintableText(text)); }

// A version as the pages show it: "Ver" and the unit's text ("Ver1.10").
inline QString VersionText(std::string_view version) { return QStringLiteral("Ver") + FromUnit(version); }

// Where the unit answered, from its engine's text ("on /dev/ttyACM0", "at 192.168.0.239:23");
// empty when the engine could not say.
inline QString PlaceText(std::string_view place) {
  if (place.empty()) return {};
  return QCoreApplication::translate("Window", "Unit found %1").arg(FromUnit(place));
}

}  // namespace cv::gui
