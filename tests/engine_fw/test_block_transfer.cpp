// The block transfer on its own: what it writes for a given image, when it reports blocks, and
// how it stops on a bad echo. A scripted boot loader answers; nothing runs on a clock.
#include <gtest/gtest.h>

#include <cstdio>

#include "engine_fw/ScriptedUnit.h"
#include "protocol/firmware/BlockTransfer.h"

namespace cv::test {
namespace {

std::vector<std::uint8_t> Pattern(std::size_t size) {
  std::vector<std::uint8_t> image(size);
  for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<std::uint8_t>(i * 37 + 11);
  return image;
}

std::string Hex(const std::uint8_t* bytes, std::size_t count) {
  std::string out;
  char pair[3];
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
    out += pair;
  }
  return out;
}

class CTransferHarness final : public IBlockTransferHost {
 public:
  CTransferHarness() {
    unit.send = [this](const std::string& bytes) { m_pending += bytes; };
  }

  void TransferWrite(const std::uint8_t* data, std::size_t length) override {
    const std::string text(reinterpret_cast<const char*>(data), length);
    writes.push_back(text);
    if (unitAttached) unit.OnWrite(text);
  }
  void TransferBlockAccepted(int blocksDone, int byteOffset) override {
    progress.emplace_back(blocksDone, byteOffset);
  }
  void TransferFinished() override { ++finished; }

  void Start(const std::vector<std::uint8_t>& image) {
    transfer.Start(image.data(), static_cast<int>(image.size()),
                   CBlockTransfer::BlockCount(static_cast<std::int64_t>(image.size())));
    Pump();
  }
  // Hands the unit's answers to the transfer until the exchange rests.
  void Pump() {
    while (!m_pending.empty()) {
      std::string bytes;
      bytes.swap(m_pending);
      Feed(bytes);
    }
  }
  void Feed(const std::string& bytes) {
    for (char c : bytes) transfer.OnByte(static_cast<std::uint8_t>(c));
  }

  CBlockTransfer transfer{*this};
  CScriptedUnit unit;
  bool unitAttached = true;
  std::vector<std::string> writes;
  std::vector<std::pair<int, int>> progress;
  int finished = 0;

 private:
  std::string m_pending;
};

TEST(BlockTransfer, BlockCountRoundsUpToWholeBlocks) {
  EXPECT_EQ(CBlockTransfer::BlockCount(0), 0);
  EXPECT_EQ(CBlockTransfer::BlockCount(-5), 0);
  EXPECT_EQ(CBlockTransfer::BlockCount(1), 1);
  EXPECT_EQ(CBlockTransfer::BlockCount(256), 1);
  EXPECT_EQ(CBlockTransfer::BlockCount(257), 2);
  EXPECT_EQ(CBlockTransfer::BlockCount(262144), 1024);
}

class BlockTransferSizes : public ::testing::TestWithParam<std::size_t> {};

// The whole exchange for an image: the opening signals, 16 chunks per block with the last block
// padded with zeros, "F" between blocks and "X" after the last, and one progress report per
// accepted block carrying the bytes sent (0 for the last).
TEST_P(BlockTransferSizes, StreamsWholeZeroPaddedBlocks) {
  const std::size_t size = GetParam();
  const auto image = Pattern(size);
  const int blocks = CBlockTransfer::BlockCount(static_cast<std::int64_t>(size));
  std::vector<std::uint8_t> padded = image;
  padded.resize(static_cast<std::size_t>(blocks) * 256, 0);

  CTransferHarness h;
  h.Start(image);

  std::vector<std::string> expected = {"S", "01", "00", "O"};
  std::vector<std::pair<int, int>> expectedProgress;
  for (int b = 0; b < blocks; ++b) {
    for (int c = 0; c < 16; ++c) {
      expected.push_back(Hex(padded.data() + b * 256 + c * 16, 16));
    }
    expected.push_back(b + 1 < blocks ? "F" : "X");
    expectedProgress.emplace_back(b + 1, b + 1 < blocks ? (b + 1) * 256 : 0);
  }
  EXPECT_EQ(h.writes, expected);
  EXPECT_EQ(h.progress, expectedProgress);
  EXPECT_EQ(h.unit.image, padded);
  EXPECT_EQ(h.finished, 1);
  EXPECT_EQ(h.transfer.BlockState(), CBlockTransfer::kWaitStart);
}

INSTANTIATE_TEST_SUITE_P(Images, BlockTransferSizes, ::testing::Values(1u, 256u, 257u, 300u));

TEST(BlockTransfer, HexTextIsUpperCaseHighNibbleFirst) {
  CTransferHarness h;
  h.Start({0x0A, 0x9F, 0xA0, 0xFF});
  ASSERT_GE(h.writes.size(), 5u);
  EXPECT_EQ(h.writes[4], "0A9FA0FF" + std::string(24, '0'));
}

// Anything but "A" where "A" is awaited is noise; the exchange goes on when "A" comes.
TEST(BlockTransfer, NoiseWhileAwaitingSignalIsIgnored) {
  CTransferHarness h;
  h.unit.strayBeforeSignal = true;
  const auto image = Pattern(300);
  h.Start(image);
  EXPECT_EQ(h.finished, 1);
  EXPECT_EQ(h.progress, (std::vector<std::pair<int, int>>{{1, 256}, {2, 0}}));
  auto padded = image;
  padded.resize(512, 0);
  EXPECT_EQ(h.unit.image, padded);
}

// One differing echo character and the transfer is over: later bytes, a correct echo or an "A"
// included, make it send nothing more and report nothing.
TEST(BlockTransfer, WrongChunkEchoStopsEverything) {
  for (int corruptAt : {0, 31, 32 * 16 - 1, 32 * 17 + 5}) {
    SCOPED_TRACE(corruptAt);
    CTransferHarness h;
    h.unit.corruptEchoAt = corruptAt;
    h.Start(Pattern(600));
    const auto writesAtStop = h.writes.size();
    const auto progressAtStop = h.progress.size();
    EXPECT_TRUE(h.transfer.Stalled());

    h.unitAttached = false;
    h.Feed("A" + h.writes.back() + "AFXA");
    EXPECT_EQ(h.writes.size(), writesAtStop);
    EXPECT_EQ(h.progress.size(), progressAtStop);
    EXPECT_EQ(h.finished, 0);
    EXPECT_LT(h.unit.image.size(), 768u);
  }
}

TEST(BlockTransfer, WrongNumberEchoStopsEverything) {
  for (const char* badEcho : {"02", "10", "0x"}) {
    SCOPED_TRACE(badEcho);
    CTransferHarness h;
    h.unitAttached = false;
    const auto image = Pattern(10);
    h.transfer.Start(image.data(), 10, 1);
    h.Feed("A");
    ASSERT_EQ(h.writes, (std::vector<std::string>{"S", "01"}));
    h.Feed(badEcho);
    h.Feed("01A00OA");
    EXPECT_EQ(h.writes.size(), 2u);
    EXPECT_TRUE(h.transfer.Stalled());
  }
  // The second number is checked the same way.
  CTransferHarness h;
  h.unitAttached = false;
  const auto image = Pattern(10);
  h.transfer.Start(image.data(), 10, 1);
  h.Feed("A01");
  h.Feed("0O");
  h.Feed("A00A");
  EXPECT_EQ(h.writes, (std::vector<std::string>{"S", "01", "00"}));
}

}  // namespace
}  // namespace cv::test
