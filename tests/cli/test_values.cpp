/*
 * Checks the text helpers the command line relies on: levels parsed as tenths of a volt only
 * inside each kind's range and printed with sign and one decimal, channels 1 to 8 turned into
 * indexes 0 to 7 with ALL allowed only on request, IPv4 addresses and TCP ports, and lookups in
 * the named lists, some of which depend on the model.
 */
#include <gtest/gtest.h>

#include "protocol/SettingValues.h"

namespace cv::cli {
namespace {

// Worked cases: "7.5" gives 75 tenths; IR accepts 5.0 to 12.0 but not 4.9 or 12.1; 3.3 fits
// triggers but not IR; a second decimal, a comma, a sign of minus or a bare "7." is refused, while
// a trailing "V" is accepted.
TEST(Values, LevelsParseInsideTheSliderRangeOnly) {
  struct Case {
    const char* text;
    LevelRange range;
    int level;  // -1: refused
  } cases[] = {
      {"7.5", kIrLevels, 75},     {"+7.5", kIrLevels, 75},   {"12", kIrLevels, 120},
      {"5.0", kIrLevels, 50},     {"4.9", kIrLevels, -1},    {"12.1", kIrLevels, -1},
      {"3.3", kTriggerLevels, 33}, {"3.3", kIrLevels, -1},   {"0.1", kSensorLevels, 1},
      {"3.4", kSensorLevels, -1}, {"7.55", kIrLevels, -1},   {"7,5", kIrLevels, -1},
      {"-7.5", kIrLevels, -1},    {"", kIrLevels, -1},       {"abc", kIrLevels, -1},
      {"7.", kIrLevels, -1},      {"99999999999", kIrLevels, -1}, {"7.5V", kIrLevels, 75},
  };
  for (const auto& c : cases) {
    std::string error;
    // A refused text must give an empty result and a non-empty error; an accepted one must give
    // the expected tenths.
    const auto level = ParseLevel(c.text, c.range, error);
    if (c.level < 0) {
      EXPECT_FALSE(level) << c.text;
      EXPECT_FALSE(error.empty()) << c.text;
    } else {
      ASSERT_TRUE(level) << c.text << ": " << error;
      EXPECT_EQ(*level, c.level) << c.text;
    }
  }
}

TEST(Values, LevelTextHasSignAndOneDecimal) {
  EXPECT_EQ(FormatLevel(50), "+5.0");
  EXPECT_EQ(FormatLevel(120), "+12.0");
  EXPECT_EQ(FormatLevel(33), "+3.3");
  EXPECT_EQ(FormatLevel(1), "+0.1");
}

TEST(Values, ChannelsAreOneToEightOnTheCommandLine) {
  std::string error;
  // Channels come back zero-based; ALL gives -1 only when the second argument allows it.
  EXPECT_EQ(ParseChannel("1", false, error), 0);
  EXPECT_EQ(ParseChannel("8", false, error), 7);
  EXPECT_EQ(ParseChannel("ALL", true, error), -1);
  EXPECT_FALSE(ParseChannel("all", false, error));
  EXPECT_FALSE(ParseChannel("0", true, error));
  EXPECT_FALSE(ParseChannel("9", true, error));
  // The error left by the last refusal names the accepted range 1..8.
  EXPECT_NE(error.find("1..8"), std::string::npos);
}

TEST(Values, AddressesAndPorts) {
  const auto ip = ParseIPv4("192.168.1.100");
  ASSERT_TRUE(ip);
  EXPECT_EQ(FormatIPv4(ip->data()), "192.168.1.100");
  // Three octets, five octets, a value above 255, letters, an empty octet and a four-digit octet
  // are all refused.
  for (const char* bad : {"192.168.1", "192.168.1.256", "1.2.3.4.5", "a.b.c.d", "1..2.3", "", "1.2.3.0004"})
    EXPECT_FALSE(ParseIPv4(bad)) << bad;
  std::string error;
  EXPECT_EQ(ParseTcpPort("8000", error), 8000);
  // Ports must lie in 1..65535, so 0 and 65536 are refused.
  EXPECT_FALSE(ParseTcpPort("0", error));
  EXPECT_FALSE(ParseTcpPort("65536", error));
}

TEST(Values, ListEntriesMatchByNameOrFirstWord) {
  // Find returns the entry's index, or nothing if no entry matches; "even" and "hardware" show
  // that case is ignored.
  EXPECT_EQ(kBaudRates.Find("9600"), 2);
  EXPECT_EQ(kBaudRates.Find("115200bps"), 6);
  EXPECT_FALSE(kBaudRates.Find("9601"));
  EXPECT_EQ(kDataBits.Find("8"), 1);
  EXPECT_EQ(kParities.Find("even"), 2);
  EXPECT_EQ(kFlowControls.Find("hardware"), 1);
  EXPECT_EQ(kSensorModes.Find("video"), 1);
  EXPECT_EQ(kIrControlModes.Find("bypass"), 1);
  EXPECT_EQ(kIrControlModes.Find("port"), 0);
  EXPECT_EQ(kBaudRates.NameAt(7), "None");
}

TEST(Values, ControlModesFollowTheModel) {
  // The second argument picks the model's list: with true, "lutron" is absent and index 6 is
  // "None"; with false, "lutron" is index 4.
  EXPECT_EQ(FindRs232ControlMode("zigbee", true), 5);
  EXPECT_EQ(FindRs232ControlMode("LX740 Mode", true), 7);
  EXPECT_FALSE(FindRs232ControlMode("lutron", true));
  EXPECT_EQ(FindRs232ControlMode("lutron", false), 4);
  EXPECT_EQ(Rs232ControlModeName(3, true), "Port Mode");
  EXPECT_EQ(Rs232ControlModeName(6, true), "None");
  EXPECT_EQ(Rs232ControlModeName(2, false), "User Mode");
}

}  // namespace
}  // namespace cv::cli
