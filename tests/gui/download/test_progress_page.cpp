// The progress page's bar, log and byte line, fed the engine's transfer messages on its own
// window. The page sits alone in a download frame whose engine holds no image, so the engine
// only logs that and leaves the transfer messages to the test.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "DownloadTestKit.h"
#include "WizardFixtures.h"
#include "msg/Messages.h"
#include "protocol/firmware/FirmwareEngine.h"
#include "support/GuiHarness.h"
#include "ui/download/DownloadMain.h"
#include "ui/download/DownloadSub3.h"

namespace cv::test {
namespace {

using Sub3 = gui::CDownloadSub3;

// Test bench holding a download frame whose only page is a progress page. The image size comes
// from a lambda, so each test picks its own total. Transfer messages are posted to the page's
// window by the test.
class ProgressPageBench {
 public:
  explicit ProgressPageBench(CGuiHarness& h, long imageBytes) : m_h(h), m_frame(h.Context()) {
    page = new Sub3();
    page->SetImageBytesSource([imageBytes] { return imageBytes; });
    m_frame.AddPage(page);
    m_frame.show();
    // Waits for the engine's no-image line before taking the snapshot. Otherwise engine lines that
    // arrive later would show up in Written() and break the exact line counts.
    WaitFor([this] { return page->LogText().find("No firmware image loaded") != std::string::npos; });
    m_before = page->LogText();
  }

  // Goes through the harness loop to the page's window, so the page handles it later; callers must
  // WaitFor the effect before checking it.
  void Post(unsigned id, WParam wParam, LParam lParam = 0) { m_h.Loop().Post(page->Window(), id, wParam, lParam); }
  // What the page wrote since the engine's own lines.
  std::string Written() const { return page->LogText().substr(m_before.size()); }
  const std::string& Before() const { return m_before; }
  QProgressBar* Bar() const { return page->Controls().Bind<QProgressBar>(Sub3::kBarId); }
  QPlainTextEdit* Log() const { return page->Controls().Bind<QPlainTextEdit>(Sub3::kLogId); }
  QString BytesLine() const { return TextOf(page->Controls().Widget(Sub3::kRateId)); }

  Sub3* page;

 private:
  CGuiHarness& m_h;
  gui::CDownloadMain m_frame;
  std::string m_before;
};

// One row per block count. firstLines holds the leading lines expected in Written(), and lineCount
// counts every line, the closing Block END line included.
struct LinesCase {
  const char* name;
  int total;
  std::vector<std::string> firstLines;
  std::size_t lineCount;
};
// Shown by name in test listings.
inline void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.name; }


// Splits on "\r\n" and keeps the terminator on each piece, so lines compare exactly. Text after
// the last terminator becomes a final piece, and empty text gives no pieces. Example: "a\r\nb"
// gives {"a\r\n", "b"}.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end + 2 - start));
    start = end + 2;
  }
  return lines;
}

class ProgressLog : public ::testing::TestWithParam<LinesCase> {};

TEST_P(ProgressLog, WritesALineEachTimeTheWholePercentageChanges) {
  const LinesCase c = GetParam();
  CGuiHarness h;
  // Ten bytes short of whole 256-byte blocks, so the last block is partial. With 3 blocks the
  // image is 758 bytes, and that figure must appear in the byte line.
  ProgressPageBench bench(h, static_cast<long>(c.total) * 256 - 10);
  EXPECT_EQ(bench.Before().rfind(Sub3::kStartLine, 0), 0u) << "the log starts with the start line";
  EXPECT_EQ(TextOf(bench.page->Controls().Widget(Sub3::kTitleId)), "Last Step : Firmware Download");
  EXPECT_EQ(SpokenName(bench.Log()), "Firmware Download Status");
  EXPECT_TRUE(bench.Log()->focusPolicy() & Qt::TabFocus) << "Tab reaches the log to read it";
  EXPECT_EQ(SpokenName(bench.Bar()), "Firmware Download Progress");

  // Blocks 1 to total-1 report block*256 bytes sent. The last message reports block == total with
  // 0 bytes, and that yields the Block END line.
  bench.Post(UM_TRANSFER_START, static_cast<WParam>(c.total));
  for (int block = 1; block < c.total; ++block) {
    bench.Post(UM_TRANSFER_PROGRESS, static_cast<WParam>(block), block * 256);
  }
  bench.Post(UM_TRANSFER_PROGRESS, static_cast<WParam>(c.total), 0);
  ASSERT_TRUE(WaitFor([&] { return bench.Written().find("Block END") != std::string::npos; })) << bench.Written();

  const std::vector<std::string> lines = Lines(bench.Written());
  ASSERT_EQ(lines.size(), c.lineCount);
  for (std::size_t i = 0; i < c.firstLines.size(); ++i) EXPECT_EQ(lines[i], c.firstLines[i]) << "line " << i;
  EXPECT_EQ(lines.back(), "Progress = 100%,  Block END\r\n");
  EXPECT_EQ(bench.Bar()->maximum(), c.total);
  EXPECT_EQ(bench.Bar()->value(), c.total);
  // The byte line shows the image size from the source lambda, not the 256-byte multiples posted.
  EXPECT_TRUE(bench.BytesLine().startsWith(QString::number(c.total * 256 - 10) + " bytes sent in "))
      << Std(bench.BytesLine());
  // Appending leaves the caret at the end, where the newest line is.
  EXPECT_EQ(bench.Log()->textCursor().position(), bench.Log()->document()->characterCount() - 1);
  // The shown control text must match the page's own log text as converted by Shown, so the
  // control and the stored log stay in step.
  EXPECT_EQ(Std(TextOf(bench.Log())), Shown(bench.page->LogText()));
}

// The percentage is cut down, not rounded: 1 of 8 gives 12 and 3 of 8 gives 37. In the block
// column, 8 blocks show Block001 from block 4 on. The 250-block case writes one line per whole
// percentage, 100 in all.
INSTANTIATE_TEST_SUITE_P(
    Totals, ProgressLog,
    ::testing::Values(
        LinesCase{"OneBlock", 1, {"Progress = 100%,  Block END\r\n"}, 1},
        LinesCase{"ThreeBlocks", 3, {"Progress = 33%,  Block000\r\n", "Progress = 66%,  Block000\r\n"}, 3},
        LinesCase{"EightBlocks",
                  8,
                  {"Progress = 12%,  Block000\r\n", "Progress = 25%,  Block000\r\n", "Progress = 37%,  Block000\r\n",
                   "Progress = 50%,  Block001\r\n", "Progress = 62%,  Block001\r\n", "Progress = 75%,  Block001\r\n",
                   "Progress = 87%,  Block001\r\n"},
                  8},
        // The first line comes at block 3 (300 / 250); below 10 % the figure has a leading blank.
        LinesCase{"TwoHundredFiftyBlocks",
                  250,
                  {"Progress =  1%,  Block000\r\n", "Progress =  2%,  Block001\r\n", "Progress =  3%,  Block002\r\n",
                   "Progress =  4%,  Block002\r\n", "Progress =  5%,  Block003\r\n", "Progress =  6%,  Block003\r\n",
                   "Progress =  7%,  Block004\r\n", "Progress =  8%,  Block005\r\n", "Progress =  9%,  Block005\r\n",
                   "Progress = 10%,  Block006\r\n"},
                  100}),
    [](const auto& c) { return std::string(c.param.name); });

// Eight blocks over 2038 bytes. Before any progress arrives, the byte line reads as a fraction
// with no timing part.
TEST(ProgressPage, TheByteLineTellsWhatHasGoneOfTheImage) {
  CGuiHarness h;
  ProgressPageBench bench(h, 2038);
  bench.Post(UM_TRANSFER_START, 8);
  ASSERT_TRUE(WaitFor([&] { return bench.BytesLine() == "0 of 2038 bytes sent"; })) << Std(bench.BytesLine());
  EXPECT_EQ(bench.Bar()->value(), 0);
  bench.Post(UM_TRANSFER_PROGRESS, 1, 256);
  ASSERT_TRUE(WaitFor([&] { return bench.BytesLine().startsWith("256 of 2038 bytes sent"); }))
      << Std(bench.BytesLine());
  EXPECT_EQ(bench.Bar()->value(), 1);
  // The engine's own lines are appended word for word.
  bench.Post(UM_LOG_LINE, PassReplyText(CFirmwareEngine::kWatchdogLine.data()));
  ASSERT_TRUE(WaitFor([&] { return bench.Written().find("Restart") != std::string::npos; }));
  // The exact match shows that nothing is inserted between the 12 % line (1*100/8 cut down) and
  // the engine's line.
  EXPECT_EQ(bench.Written(), "Progress = 12%,  Block000\r\n" + std::string(CFirmwareEngine::kWatchdogLine));
}

}  // namespace
}  // namespace cv::test
