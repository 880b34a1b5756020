// The block transfer fed whole reads at once (OnBytes) against the same answers fed one byte at
// a time (OnByte): the writes, the block reports, the stop on a wrong echo and where the transfer
// hands the rest of a read back must not depend on how the bytes were grouped.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "protocol/firmware/BlockTransfer.h"

namespace cv::test {
namespace {

struct CRecorder final : IBlockTransferHost {
  std::vector<std::string> writes;
  std::vector<std::pair<int, int>> blocks;
  int finished = 0;
  void TransferWrite(const std::uint8_t* data, std::size_t length) override {
    writes.emplace_back(reinterpret_cast<const char*>(data), length);
  }
  void TransferBlockAccepted(int done, int offset) override { blocks.emplace_back(done, offset); }
  void TransferFinished() override { ++finished; }
};

std::vector<std::uint8_t> Image(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 73 + 5);
  return v;
}

// What a boot loader answers to the whole transfer of image: "A", the echoes of "01" and "00",
// "A", then each block's hex text and its "A".
std::string Answers(const std::vector<std::uint8_t>& image) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string s = "A0100A";
  const int blocks = CBlockTransfer::BlockCount(static_cast<std::int64_t>(image.size()));
  for (int b = 0; b < blocks; ++b) {
    for (int i = 0; i < CBlockTransfer::kBlockBytes; ++i) {
      const std::size_t at = static_cast<std::size_t>(b * CBlockTransfer::kBlockBytes + i);
      const std::uint8_t v = at < image.size() ? image[at] : 0;
      s += kHex[v >> 4];
      s += kHex[v & 0xF];
    }
    s += 'A';
  }
  return s;
}

TEST(TransferRuns, GroupingOfTheUnitsAnswersChangesNothing) {
  struct Case {
    const char* name;
    long wrongAt;       // index into the answers whose byte is altered, -1: none
    std::size_t piece;  // bytes per OnBytes call
  };
  const Case cases[] = {
      {"one at a time", -1, 1},       {"odd pieces", -1, 7},          {"one chunk", -1, 32},
      {"chunk and one", -1, 33},      {"whole reads", -1, 1023},      {"wrong echo of 01", 2, 1023},
      {"wrong first hex", 6, 32},     {"wrong last hex of a chunk", 6 + 31, 5},
      {"wrong hex in block 2", 6 + 513 + 100, 1023},
  };
  const auto image = Image(600);  // three blocks, the last one padded
  const std::string trailer = "(OKAY)";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string answers = Answers(image);
    const std::size_t end = answers.size();
    if (c.wrongAt >= 0) answers[static_cast<std::size_t>(c.wrongAt)] ^= 1;
    answers += trailer;
    const int blockCount = CBlockTransfer::BlockCount(static_cast<std::int64_t>(image.size()));

    CRecorder byByte;
    CBlockTransfer one(byByte);
    one.Start(image.data(), static_cast<int>(image.size()), blockCount);
    std::size_t takenByByte = 0;
    for (char ch : answers) {
      if (byByte.finished) break;
      one.OnByte(static_cast<std::uint8_t>(ch));
      ++takenByByte;
    }

    CRecorder byRun;
    CBlockTransfer runs(byRun);
    runs.Start(image.data(), static_cast<int>(image.size()), blockCount);
    const auto* data = reinterpret_cast<const std::uint8_t*>(answers.data());
    std::size_t taken = 0;
    while (taken < answers.size()) {
      const std::size_t piece = std::min(c.piece, answers.size() - taken);
      const std::size_t n = runs.OnBytes(data + taken, piece);
      taken += n;
      if (n < piece || byRun.finished) break;  // finished: the rest is the engine's again
    }

    EXPECT_EQ(byRun.writes, byByte.writes);
    EXPECT_EQ(byRun.blocks, byByte.blocks);
    EXPECT_EQ(byRun.finished, byByte.finished);
    EXPECT_EQ(runs.BlockState(), one.BlockState());
    EXPECT_EQ(runs.EchoGood(), one.EchoGood());
    EXPECT_EQ(runs.Stalled(), one.Stalled());
    if (c.wrongAt < 0) {
      EXPECT_EQ(byRun.finished, 1);
      EXPECT_EQ(taken, end);  // the reply after the last "A" is left untouched
      EXPECT_EQ(taken, takenByByte);
    } else {
      EXPECT_EQ(byRun.finished, 0);
      EXPECT_TRUE(runs.Stalled());
      EXPECT_EQ(taken, answers.size());
    }
  }
}

}  // namespace
}  // namespace cv::test
