// Which of two firmware versions is newer, as the file page and cvctl flash judge it.
#include <gtest/gtest.h>

#include "protocol/firmware/FirmwareVersion.h"

namespace cv {
namespace {

TEST(FirmwareVersion, ComparesDottedNumbersPartByPart) {
  using O = VersionOrder;
  struct Case {
    const char* candidate;
    const char* installed;
    O order;
  };
  const Case cases[] = {
      {"2.10", "2.10", O::kSame},
      {"2.10", "2.9", O::kNewer},   // numbers, not text: 10 > 9
      {"2.9", "2.10", O::kOlder},
      {"2.03", "2.3", O::kSame},    // leading zeros carry no weight
      {"2.03", "2.10", O::kOlder},
      {"3.0", "2.99", O::kNewer},
      {"2.1", "2.1.0", O::kSame},   // a missing part counts as 0
      {"2.1.1", "2.1", O::kNewer},
      {"2", "1.99", O::kNewer},
      {" 2.10 ", "2.10", O::kSame},  // as a unit's reply or a padded header field may read
      {"10.0", "9.9", O::kNewer},
  };
  for (const Case& c : cases) {
    const auto order = CompareVersions(c.candidate, c.installed);
    ASSERT_TRUE(order.has_value()) << c.candidate << " vs " << c.installed;
    EXPECT_EQ(*order, c.order) << c.candidate << " vs " << c.installed;
    // The relation read the other way round is the mirror image.
    const O mirror = c.order == O::kSame ? O::kSame : c.order == O::kNewer ? O::kOlder : O::kNewer;
    EXPECT_EQ(CompareVersions(c.installed, c.candidate), mirror) << c.installed << " vs " << c.candidate;
  }
}

TEST(FirmwareVersion, TextsThatAreNoVersionCannotBeCompared) {
  for (const char* bad : {"", "  ", "NONE", "2.x", "2..1", ".2", "2.", "v2.10", "2,10", "LOST",
                          "99999999999999999999"}) {
    EXPECT_FALSE(CompareVersions(bad, "2.10").has_value()) << '"' << bad << '"';
    EXPECT_FALSE(CompareVersions("2.10", bad).has_value()) << '"' << bad << '"';
  }
}

}  // namespace
}  // namespace cv
