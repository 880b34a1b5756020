// The firmware block transfer at byte level, from the tool's side of the line.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/SimUnit.h"

namespace cv {
namespace {

std::string Hex(const std::vector<std::uint8_t>& image, std::size_t offset) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = offset; i < offset + 16; ++i) {
    std::uint8_t b = i < image.size() ? image[i] : 0;
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

struct TransferRun {
  bool completed = false;
  int blocksAccepted = 0;
  bool echoMismatch = false;
  bool silence = false;  // an "A" that never came
};

// Plays the tool: every step waits for the unit's complete answer and stops at the first wrong
// or missing one, as the tool does.
TransferRun SendImage(CSimUnit& unit, const std::vector<std::uint8_t>& image) {
  TransferRun run;
  EXPECT_EQ(unit.Feed("(DownFW)"), "(OKAY)");
  auto expect = [&](const std::string& send, const std::string& answer) {
    std::string got = unit.Feed(send);
    if (got.empty()) run.silence = true;
    else if (got != answer) run.echoMismatch = true;
    return got == answer;
  };
  if (!expect("S", "A") || !expect("01", "01") || !expect("00", "00") || !expect("O", "A"))
    return run;
  const std::size_t blocks = (image.size() + 255) / 256;
  for (std::size_t block = 0; block < blocks; ++block) {
    for (int chunk = 0; chunk < 16; ++chunk) {
      const std::string text = Hex(image, block * 256 + static_cast<std::size_t>(chunk) * 16);
      if (!expect(text, text)) return run;
    }
    if (!expect(block + 1 < blocks ? "F" : "X", "A")) return run;
    ++run.blocksAccepted;
  }
  run.completed = true;
  return run;
}

std::vector<std::uint8_t> Pattern(std::size_t size) {
  std::vector<std::uint8_t> image(size);
  for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<std::uint8_t>(i * 37 + 11);
  return image;
}

TEST(SimTransfer, ImageOf257BytesArrivesAsTwoBlocksWithZeroPadding) {
  CSimUnit unit(SimModel::kCV3200, SimMode::kBootLoader);
  const std::vector<std::uint8_t> image = Pattern(257);
  TransferRun run = SendImage(unit, image);
  ASSERT_TRUE(run.completed);
  EXPECT_EQ(run.blocksAccepted, 2);
  EXPECT_FALSE(unit.TransferActive());

  const std::vector<std::uint8_t>& got = unit.Image();
  ASSERT_EQ(got.size(), 512u);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), got.begin()));
  for (std::size_t i = 257; i < 512; ++i) ASSERT_EQ(got[i], 0) << i;

  // Back in commands: the version, the date, the jump to the new application.
  EXPECT_EQ(unit.Feed("(SaveAV<2.03>)"), "(OKAY)");
  EXPECT_EQ(unit.Feed("(SaveRD<2020-01-31>)"), "(OKAY)");
  EXPECT_EQ(unit.Feed("(JumpAP)"), "(DONE)");
  unit.CompleteRestart();
  EXPECT_EQ(unit.Feed("(OpenUB)(ReadAV)(ReadRD)"), "(MIRSADELF)(2.03)(2020-01-31)");
  EXPECT_EQ(unit.Image().size(), 512u);  // the image is kept
}

TEST(SimTransfer, StrayBytesWhileWaitingForASignalAreIgnored) {
  CSimUnit unit(SimModel::kCV3200, SimMode::kBootLoader);
  EXPECT_EQ(unit.Feed("(DownFW)"), "(OKAY)");
  EXPECT_EQ(unit.Feed("Zq\r\n"), "");
  EXPECT_EQ(unit.Feed("S"), "A");
  EXPECT_EQ(unit.Feed("0100"), "0100");
  EXPECT_EQ(unit.Feed("?O"), "A");
  const std::string chunk = "000A9FA0FF" + std::string(22, '0');
  std::string all;
  for (int i = 0; i < 16; ++i) all += chunk;
  EXPECT_EQ(unit.Feed(all), all);  // echoed character for character
  EXPECT_EQ(unit.Feed("kX"), "A");
  ASSERT_EQ(unit.Image().size(), 256u);
  EXPECT_EQ(unit.Image()[1], 0x0A);
  EXPECT_EQ(unit.Image()[2], 0x9F);
  EXPECT_EQ(unit.Image()[3], 0xA0);
  EXPECT_EQ(unit.Image()[4], 0xFF);
}

TEST(SimTransfer, WrongEchoStopsTheExchangeAndTheUnitRecoversOnTheNextCommand) {
  CSimUnit unit(SimModel::kCV3200, SimMode::kBootLoader);
  SimFaults faults;
  faults.wrongEchoAt = 4 + 32 * 3 + 7;  // inside the fourth chunk of the first block
  unit.SetFaults(faults);
  TransferRun run = SendImage(unit, Pattern(600));
  EXPECT_TRUE(run.echoMismatch);
  EXPECT_FALSE(run.completed);
  EXPECT_EQ(run.blocksAccepted, 0);
  // The tool sends nothing more, so the unit has nothing to answer: the exchange has stopped.
  EXPECT_EQ(unit.Feed(""), "");
  EXPECT_TRUE(unit.TransferActive());
  EXPECT_TRUE(unit.Image().empty());

  // A new run of the tool talks in commands again and finds the boot loader; the fault fired once.
  EXPECT_EQ(unit.Feed("(OpenUB)"), "(TOLBARUK)");
  EXPECT_FALSE(unit.TransferActive());
  EXPECT_TRUE(SendImage(unit, Pattern(600)).completed);
  EXPECT_EQ(unit.Image().size(), 768u);
}

TEST(SimTransfer, SilentAfterBlocksLeavesTheToolWaitingUntilPowerCycle) {
  CSimUnit unit(SimModel::kCV3200, SimMode::kBootLoader);
  SimFaults faults;
  faults.silentAfterBlocks = 1;
  unit.SetFaults(faults);
  TransferRun run = SendImage(unit, Pattern(257));
  EXPECT_TRUE(run.silence);
  EXPECT_EQ(run.blocksAccepted, 0);  // the "F" of block 1 got no "A"
  EXPECT_EQ(unit.BlocksReceived(), 1);
  EXPECT_EQ(unit.Feed("(OpenUB)"), "");

  unit.PowerCycle();
  EXPECT_EQ(unit.Feed("(OpenUB)"), "(TOLBARUK)");
  EXPECT_TRUE(SendImage(unit, Pattern(257)).completed);
}

}  // namespace
}  // namespace cv
