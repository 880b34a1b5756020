/*
 * Collects a command's rows and per-channel arrays, then prints them as aligned label lines or as
 * one JSON object. Rows with an empty key stay out of the JSON, and rows with an empty label stay
 * out of the lines.
 */
#include "cli/Report.h"

#include <QJsonDocument>

#include "protocol/PrintableText.h"

namespace cv::cli {

void CReport::AddChannels(const std::string& key, const std::vector<std::string>& texts,
                          const std::vector<QJsonValue>& json, int count) {
  QJsonArray array;
  // Stops at the shorter of count and texts; json must hold at least that many entries, because it
  // is indexed without a check.
  for (int i = 0; i < count && i < static_cast<int>(texts.size()); ++i) {
    m_rows.push_back({"", "I/O " + std::to_string(i + 1), QJsonValue(), texts[static_cast<std::size_t>(i)]});
    array.append(json[static_cast<std::size_t>(i)]);
  }
  m_arrays.emplace_back(key, array);
}

void CReport::Print(std::ostream& out, bool json) const {
  if (json) {
    QJsonObject object;
    for (const auto& row : m_rows)
      if (!row.key.empty()) object.insert(QString::fromStdString(row.key), row.json);
    // Arrays go in after the rows, so an array replaces a row that has the same key.
    for (const auto& [key, array] : m_arrays) object.insert(QString::fromStdString(key), array);
    out << AsciiJson(QJsonDocument(object));
    return;
  }
  std::size_t width = 0;
  for (const auto& row : m_rows) width = std::max(width, row.label.size());
  for (const auto& row : m_rows) {
    if (row.label.empty()) continue;  // JSON-only rows
    out << row.label << ":" << std::string(width - row.label.size() + 1, ' ') << PrintableText(row.text) << "\n";
  }
}

}  // namespace cv::cli
