// A text that repeats without end is shown once, then as a count at most once per interval.
#include <gtest/gtest.h>

#include "msg/RepeatedTexts.h"

namespace cv {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

TEST(RepeatedTexts, AFloodShowsTheFirstThenACountAtMostOncePerSecond) {
  CRepeatedTexts texts;
  texts.SetNoun("m_QueueRead FULL!", "overflows");
  // Starting 100 s past the clock's epoch makes every instant in the test fixed and independent of
  // the real clock.
  const auto t0 = CRepeatedTexts::Clock::time_point{} + 100s;
  Lines shown;
  // 257,111 overflows over 2.5 s, evenly spread.
  const long total = 257111;
  for (long i = 0; i < total; ++i) {
    // Spreads the notes evenly over 2.5 s: the last one, i = 257,110, lands 2,499,990 µs after t0.
    const auto at = t0 + std::chrono::microseconds(i * 2500000 / total);
    for (auto& line : texts.Note("m_QueueRead FULL!", at)) shown.push_back(line);
  }
  for (auto& line : texts.Flush()) shown.push_back(line);
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0], "m_QueueRead FULL!");
  long counted = 0;
  for (std::size_t i = 1; i < shown.size(); ++i) {
    ASSERT_TRUE(shown[i].starts_with("... ") && shown[i].ends_with(" more overflows")) << shown[i];
    // The count sits after the four characters "... " up to the next space, so "1,234" is cut out
    // and loses its commas to become 1234.
    std::string digits = shown[i].substr(4, shown[i].find(' ', 4) - 4);
    std::erase(digits, ',');
    counted += std::stol(digits);
  }
  EXPECT_EQ(counted, total - 1);  // every overflow is accounted for
  EXPECT_EQ(texts.Flush(), Lines{});
}

TEST(RepeatedTexts, OtherTextsAreShownAsTheyComeAndCountsReadWithThousands) {
  CRepeatedTexts texts;
  const auto t0 = CRepeatedTexts::Clock::time_point{} + 5s;
  EXPECT_EQ(texts.Note("a", t0), Lines{"a"});
  EXPECT_EQ(texts.Note("b", t0), Lines{"b"});
  // Notes 10 ms after the first a are held back, and the note at 1 s is counted too: 1,233 + 1
  // gives 1,234, under the default noun repeats.
  for (int i = 0; i < 1233; ++i) EXPECT_EQ(texts.Note("a", t0 + 10ms), Lines{});
  EXPECT_EQ(texts.Note("a", t0 + 1s), Lines{"... 1,234 more repeats"});
  // b's only repeat is reported at once, since b was first shown 2 s earlier.
  EXPECT_EQ(texts.Note("b", t0 + 2s), Lines{"... 1 more repeats"});
  EXPECT_EQ(texts.Flush(), Lines{});
}

}  // namespace
}  // namespace cv
