#include "cli/FleetOutcome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

#include "cli/JsonText.h"
#include "protocol/PrintableText.h"

namespace cv::cli {
namespace {

int Rank(int code) {
  switch (code) {
    case kExitDone: return 0;
    case kExitUsage: return 1;
    case kExitNotFound: return 2;
    // A refused file changed nothing, like a refused model, but is the lesser surprise: the
    // file fits the unit and only its version holds the update back.
    case kExitOlderRefused: return 3;
    case kExitModelMismatch: return 4;
    case kExitFileError: return 5;
    default: return 6;  // kExitLinkLost, and a unit's process that was killed or crashed
  }
}

// The unit's bytes, as the child's JsonText wrote them.
std::string Text(const QJsonObject& o, const char* key) { return JsonBytes(o.value(QLatin1String(key))); }

std::string ResultText(const FleetOutcome& o) {
  // A command that says what it did ("changed 3", "unchanged") says it here.
  const std::string summary = Text(o.result, "summary");
  if (o.exitCode == 0) return UpToDate(o) ? "up to date" : summary.empty() ? "done" : summary;
  return "exit " + std::to_string(o.exitCode) + (o.message.empty() ? "" : ": " + o.message);
}

}  // namespace

bool UpToDate(const FleetOutcome& outcome) {
  return outcome.exitCode == 0 && Text(outcome.result, "outcome") == "up to date";
}

void ReadResult(FleetOutcome& outcome, const std::string& json) {
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json));
  if (!doc.isObject()) return;
  outcome.result = doc.object();
  const QJsonObject& o = outcome.result;
  outcome.model = Text(o, "deviceName");
  if (o.contains(QLatin1String("previousVersion"))) {  // flash
    outcome.before = Text(o, "previousVersion");
    outcome.after = Text(o, "version");
  } else if (o.contains(QLatin1String("firmwareVersion"))) {  // info: nothing changed
    outcome.before = outcome.after = Text(o, "firmwareVersion");
  }
}

int WorstExitCode(const std::vector<FleetOutcome>& outcomes) {
  int worst = kExitDone;
  for (const auto& o : outcomes) {
    const int code = o.exitCode < 0 ? kExitLinkLost : o.exitCode;
    if (Rank(code) > Rank(worst)) worst = code;
  }
  return worst;
}

void PrintFleetTable(std::ostream& out, const std::vector<FleetOutcome>& outcomes) {
  const std::vector<std::string> heads = {"Unit", "Model", "Before", "After", "Result"};
  std::vector<std::vector<std::string>> rows;
  for (const auto& o : outcomes) {
    const auto orDash = [](const std::string& s) { return s.empty() ? std::string("-") : s; };
    // The result quotes the child's own error line, which its Fail already made printable.
    rows.push_back({PrintableText(o.unit), orDash(PrintableText(o.model)), orDash(PrintableText(o.before)),
                    orDash(PrintableText(o.after)), ResultText(o)});
  }
  std::vector<std::size_t> width(heads.size());
  for (std::size_t c = 0; c < heads.size(); ++c) {
    width[c] = heads[c].size();
    for (const auto& row : rows) width[c] = std::max(width[c], row[c].size());
  }
  const auto print = [&](const std::vector<std::string>& cells) {
    for (std::size_t c = 0; c < cells.size(); ++c) {
      out << cells[c];
      if (c + 1 < cells.size()) out << std::string(width[c] - cells[c].size() + 2, ' ');
    }
    out << "\n";
  };
  print(heads);
  for (const auto& row : rows) print(row);
}

void PrintFleetJson(std::ostream& out, const std::vector<FleetOutcome>& outcomes) {
  QJsonArray array;
  for (const auto& o : outcomes) {
    QJsonObject item;
    item.insert("unit", JsonText(o.unit));
    item.insert("exitCode", o.exitCode);
    item.insert("model", JsonText(o.model));
    item.insert("before", JsonText(o.before));
    item.insert("after", JsonText(o.after));
    item.insert("error", JsonText(o.message));
    item.insert("result", o.result);
    array.append(item);
  }
  out << AsciiJson(QJsonDocument(array));
}

}  // namespace cv::cli
