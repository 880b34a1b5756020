#pragma once
// A command's result, printed as "label: value" lines or as one JSON object (--json). Texts may
// come from the unit or a file: the lines show them through PrintableText, the JSON as JsonText
// in plain-ASCII JSON.
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <ostream>
#include <string>
#include <vector>

#include "cli/JsonText.h"

namespace cv::cli {

class CReport {
 public:
  void Add(const std::string& key, const std::string& label, const std::string& text) {
    Add(key, label, JsonText(text), text);
  }
  void Add(const std::string& key, const std::string& label, QJsonValue json, const std::string& text) {
    m_rows.push_back({key, label, std::move(json), text});
  }
  // One row per channel, "I/O 1".."I/O 8", and one JSON array under key.
  void AddChannels(const std::string& key, const std::vector<std::string>& texts,
                   const std::vector<QJsonValue>& json, int count = 8);

  void Print(std::ostream& out, bool json) const;

 private:
  struct Row {
    std::string key, label;
    QJsonValue json;
    std::string text;
  };
  std::vector<Row> m_rows;
  std::vector<std::pair<std::string, QJsonArray>> m_arrays;
  std::vector<std::string> m_channelLines;
};

}  // namespace cv::cli
