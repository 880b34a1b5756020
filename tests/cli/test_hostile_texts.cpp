// Texts from a unit or a file on each of cvctl's output paths: whatever bytes they hold, the
// terminal, the fleet table, the support log and the JSON get plain printable ASCII, and the JSON
// still gives the original bytes back.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <sstream>

#include "cli/ExitCodes.h"
#include "cli/FleetOutcome.h"
#include "cli/JsonText.h"
#include "cli/Report.h"
#include "protocol/PrintableText.h"
#include "protocol/SupportLog.h"

namespace cv::cli {
namespace {

// One input: a label, the raw bytes, and PrintableText's expected escaped form.
struct Hostile {
  const char* what;
  std::string bytes;
  std::string shown;  // PrintableText's form
};

// Built once as a function-local static and shared by every test.
const std::vector<Hostile>& Cases() {
  static const std::vector<Hostile> cases = {
      {"clear screen", "A\x1b[2JB", "A\\x1B[2JB"},
      {"window title", "\x1b]0;owned\x07", "\\x1B]0;owned\\x07"},
      {"NUL", std::string("A\0B", 3), "A\\x00B"},
      {"DEL", "A\x7f", "A\\x7F"},
      {"CR overwrites the line", "ok\rFAILED", "ok\\rFAILED"},
      {"LF makes a new line", "a\nb", "a\\nb"},
      {"8-bit CSI", "\x9b" "2J", "\\x9B2J"},
      {"bytes above 0x7F", "\xc3\xa9\xff", "\\xC3\\xA9\\xFF"},
      {"backslash", "a\\x1B", "a\\\\x1B"},
  };
  return cases;
}

// Nothing but printable ASCII and the output's own line ends.
::testing::AssertionResult Clean(const std::string& out) {
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    if (c != '\n' && (c < 0x20 || c >= 0x7F)) {
      return ::testing::AssertionFailure() << "byte 0x" << std::hex << int(c) << " at " << std::dec << i
                                           << " in: " << PrintableText(out);
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(HostileTexts, PrintableTextEscapesEveryByteOutsidePrintableAscii) {
  for (const auto& c : Cases()) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PrintableText(c.bytes), c.shown);
  }
  // Text that is already printable ASCII passes through unchanged.
  EXPECT_EQ(PrintableText("ZN-CV3200 'Lobby' 1.02 (x)"), "ZN-CV3200 'Lobby' 1.02 (x)");
}

TEST(HostileTexts, ReportLinesAndJsonCarryNoRawByte) {
  for (const auto& c : Cases()) {
    SCOPED_TRACE(c.what);
    CReport report;
    report.Add("unitName", "Unit name", c.bytes);
    std::ostringstream lines, json;
    report.Print(lines, false);
    report.Print(json, true);
    EXPECT_TRUE(Clean(lines.str()));
    EXPECT_EQ(lines.str(), "Unit name: " + c.shown + "\n");
    EXPECT_TRUE(Clean(json.str()));
    QJsonParseError error;
    const auto doc = QJsonDocument::fromJson(QByteArray::fromStdString(json.str()), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.str();
    // JsonBytes recovers the raw bytes from the JSON value, so the escaping loses nothing.
    EXPECT_EQ(JsonBytes(doc.object().value("unitName")), c.bytes) << json.str();
  }
  CReport esc;
  esc.Add("n", "N", "\x1b");
  std::ostringstream json;
  esc.Print(json, true);
  EXPECT_NE(json.str().find("\"\\u001b\""), std::string::npos) << json.str();
}

TEST(HostileTexts, FleetTableAndJsonCarryNoRawByte) {
  for (const auto& c : Cases()) {
    SCOPED_TRACE(c.what);
    // The unit's texts reach the fleet through its child's JSON result.
    CReport child;
    child.Add("deviceName", "Device name", c.bytes);
    child.Add("firmwareVersion", "Firmware version", c.bytes);
    std::ostringstream childJson;
    child.Print(childJson, true);
    FleetOutcome o;
    // The unit label is hostile too, since it is printed in the table's first column.
    o.unit = c.bytes;
    o.exitCode = 0;
    ReadResult(o, childJson.str());
    // ReadResult keeps the raw bytes, and the fleet table and JSON output must still carry no raw
    // byte.
    ASSERT_EQ(o.model, c.bytes);
    std::ostringstream table, json;
    PrintFleetTable(table, {o});
    PrintFleetJson(json, {o});
    EXPECT_TRUE(Clean(table.str()));
    EXPECT_NE(table.str().find(c.shown), std::string::npos) << table.str();
    EXPECT_TRUE(Clean(json.str()));
    const auto doc = QJsonDocument::fromJson(QByteArray::fromStdString(json.str()));
    ASSERT_TRUE(doc.isArray()) << json.str();
    EXPECT_EQ(JsonBytes(doc.array().at(0).toObject().value("model")), c.bytes);
  }
}

TEST(HostileTexts, SupportLogAndErrorLinesCarryNoRawByte) {
  for (const auto& c : Cases()) {
    SCOPED_TRACE(c.what);
    CSupportLog told("cvctl");
    told.SetUnit("ZN-CV3200 '" + c.bytes + "'");
    EXPECT_TRUE(Clean(told.Text()));
    EXPECT_NE(told.Text().find("Unit: ZN-CV3200 '" + c.shown + "'\n"), std::string::npos) << told.Text();

    CSupportLog heard("cvctl");
    auto hook = heard.Hook();
    hook(TraceDirection::kSent, "(ReadDN)");
    hook(TraceDirection::kReceived, c.bytes);
    // A second received line after identification must also reach the log escaped.
    hook(TraceDirection::kReceived, c.bytes);  // noise after identification
    EXPECT_TRUE(Clean(heard.Text()));

    std::ostringstream err;
    // Fail writes the cvctl: prefix and the escaped message on one line.
    Fail(err, kExitFileError, "the unit's name '" + c.bytes + "' names no known model");
    EXPECT_TRUE(Clean(err.str()));
    EXPECT_EQ(err.str(), "cvctl: the unit's name '" + c.shown + "' names no known model\n");
  }
}

}  // namespace
}  // namespace cv::cli
