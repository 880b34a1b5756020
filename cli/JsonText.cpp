#include "cli/JsonText.h"

#include <QString>
#include <cstdio>

namespace cv::cli {

QJsonValue JsonText(std::string_view bytes) {
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string JsonBytes(const QJsonValue& value) { return value.toString().toLatin1().toStdString(); }

std::string AsciiJson(const QJsonDocument& document) {
  // Outside strings JSON is ASCII, so every character left to escape is inside a string, where
  // \uXXXX means the same character.
  const QString text = QString::fromUtf8(document.toJson(QJsonDocument::Indented));
  std::string out;
  out.reserve(static_cast<std::size_t>(text.size()));
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u >= 0x20 && u < 0x7F) {
      out += static_cast<char>(u);
    } else if (u == '\n') {
      out += '\n';  // the document's own line breaks (inside strings Qt writes \n)
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(u));
      out += escape;  // surrogate halves one by one: a valid pair of escapes
    }
  }
  return out;
}

}  // namespace cv::cli
