// The fault matrix: silence, a wrong reply, a torn link and noise, each in every phase of both
// wizards' conversations, over a pseudo-terminal and over loopback TCP, end to end against the
// simulated unit with the real links and the Qt loop. Each row must end in the outcome the
// engines document, within the bound in ticks, and a second run must then find the unit and
// finish its work. The rows of a table run side by side; afterwards no link thread and no
// descriptor may be left.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "RobustWait.h"
#include "RowRunner.h"
#include "msg/qt/QtMessageLoop.h"
#include "support/QtApp.h"

namespace cv::robust {
namespace {

namespace fs = std::filesystem;

constexpr int kTableGuardMs = 400000;

std::vector<std::uint8_t> Image() {
  std::vector<std::uint8_t> image(300);  // two blocks, the second padded
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 89 + 5);
  return image;
}

void RunTable(Conversation conversation, Transport transport) {
  test::QtApp();
  char pattern[] = "/tmp/cvrobust-matrix-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path root = pattern;
  const std::vector<std::uint8_t> image = Image();
  // CV_MATRIX_ROWS=text runs only the rows whose name holds text (when looking into one).
  std::vector<MatrixRow> table = MatrixRows(conversation, transport);
  if (const char* only = std::getenv("CV_MATRIX_ROWS")) {
    std::erase_if(table, [only](const MatrixRow& row) { return row.Name().find(only) == std::string::npos; });
  }

  CQtMessageLoop qt;
  const int descriptorsBefore = DescriptorCount();
  const int threadsBefore = LinkThreadCount();
  {
    std::vector<std::unique_ptr<CRowRunner>> rows;
    for (std::size_t i = 0; i < table.size(); ++i) {
      const fs::path dir = root / std::to_string(i);
      fs::create_directories(dir);
      rows.push_back(std::make_unique<CRowRunner>(qt, table[i], image, dir.string()));
    }
    QTimer step;
    QObject::connect(&step, &QTimer::timeout, [&] {
      bool all = true;
      for (auto& row : rows) {
        row->Step();
        all &= row->Done();
      }
      if (all) QCoreApplication::exit(0);
    });
    step.start(10);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(kTableGuardMs);
    EXPECT_EQ(QCoreApplication::exec(), 0) << "the table did not end";
    step.stop();

    int passed = 0;
    for (const auto& row : rows) {
      if (row->Passed()) {
        ++passed;
        std::printf("  ok   %s\n", row->Report().c_str());
      } else {
        ADD_FAILURE() << (row->Done() ? "" : "(unfinished) ") << row->Report();
      }
    }
    std::printf("%d of %zu rows end as documented\n", passed, rows.size());
  }
  // Every run has stopped its engine and every unit its server: nothing may be left running.
  EXPECT_TRUE(WaitUntilCount([] { return LinkThreadCount(); }, threadsBefore)) << LinkThreadCount();
  EXPECT_EQ(DescriptorCount(), descriptorsBefore);
  fs::remove_all(root);
}

TEST(FaultMatrix, DownloadOverPseudoTerminal) { RunTable(Conversation::kDownload, Transport::kPty); }
TEST(FaultMatrix, DownloadOverTcp) { RunTable(Conversation::kDownload, Transport::kTcp); }
TEST(FaultMatrix, SetupOverPseudoTerminal) { RunTable(Conversation::kSetup, Transport::kPty); }
TEST(FaultMatrix, SetupOverTcp) { RunTable(Conversation::kSetup, Transport::kTcp); }

}  // namespace
}  // namespace cv::robust
