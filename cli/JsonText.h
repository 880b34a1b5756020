#pragma once
// Texts from a unit or a file in cvctl's JSON: valid JSON that is plain ASCII, so that no byte
// of a hostile text reaches a terminal raw. Control characters come out as \u001b and the like
// (Qt's writer), DEL and everything above ASCII as \uXXXX.
#include <QJsonDocument>
#include <QJsonValue>
#include <string>
#include <string_view>

namespace cv::cli {

// Each byte as the character of the same number (U+0000..U+00FF): nothing is lost or replaced,
// and a reader gets the unit's bytes back with JsonBytes.
QJsonValue JsonText(std::string_view bytes);
// The bytes of a string JsonText made (characters above U+00FF become '?').
std::string JsonBytes(const QJsonValue& value);

// The document as indented JSON, every character outside printable ASCII escaped.
std::string AsciiJson(const QJsonDocument& document);

}  // namespace cv::cli
