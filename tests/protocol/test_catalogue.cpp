// Command shapes, value texts and the decoders of value replies.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "protocol/Catalogue.h"

namespace cv {
namespace {

TEST(CommandShapes, FormatEachShape) {
  CommandBuffer b;
  ValueBuffer v;
  EXPECT_EQ(FormatPlain(b, "ReadL1"), "(ReadL1)");
  const std::uint8_t ip[4] = {192, 168, 1, 100};
  // Each address byte becomes two upper-case hex digits: 192, 168, 1, 100 give C0 A8 01 64.
  EXPECT_EQ(FormatTextValue(b, "SaveIP", HexValue(v, ip, 4)), "(SaveIP<C0A80164>)");
  // PortValue writes the low byte first: 5000 is 0x1388 and reads 8813, while 8000 is 0x1F40 and
  // reads 401F.
  EXPECT_EQ(FormatTextValue(b, "SavePT", PortValue(v, 5000)), "(SavePT<8813>)");
  EXPECT_EQ(FormatTextValue(b, "SavePT", PortValue(v, 8000)), "(SavePT<401F>)");
  EXPECT_EQ(FormatDecimalValue(b, "SaveRC", 1), "(SaveRC<1>)");
  EXPECT_EQ(FormatDecimalValue(b, "SaveR1", 255), "(SaveR1<255>)");
  EXPECT_EQ(FormatChannelRead(b, "ReadIRO", 1), "(ReadIRO[1])");
  // The three-digit write pads 12 to 012 but passes 1234 whole; the two-digit write pads 2 to 02
  // and leaves -5 as it is.
  EXPECT_EQ(FormatChannelWrite3(b, "SaveIRO", 8, 12), "(SaveIRO[8]<012>)");
  EXPECT_EQ(FormatChannelWrite3(b, "SaveTRO", 8, 120), "(SaveTRO[8]<120>)");
  EXPECT_EQ(FormatChannelWrite3(b, "SaveRSO", 1, 1234), "(SaveRSO[1]<1234>)");
  EXPECT_EQ(FormatChannelWrite2(b, "SaveSSM", 3, 2), "(SaveSSM[3]<02>)");
  EXPECT_EQ(FormatChannelWrite2(b, "SaveASV", 1, -5), "(SaveASV[1]<-5>)");
  // length matches the last formatted text up to its terminating NUL.
  EXPECT_EQ(std::strlen(b.text), b.length);
}

TEST(CommandShapes, NeverWritePastTheCommandBuffer) {
  CommandBuffer b;
  std::memset(b.text, 'Z', sizeof b.text);
  const std::string longValue(100, 'x');
  const auto text = FormatTextValue(b, "SaveUN", longValue);
  // The 100-character value is cut so the text takes kSize - 1 characters, and the last byte stays
  // NUL.
  EXPECT_EQ(text.size(), CommandBuffer::kSize - 1);
  EXPECT_EQ(text.substr(0, 8), "(SaveUN<");
  EXPECT_EQ(b.text[CommandBuffer::kSize - 1], '\0');
  // Extreme numbers still fit whole.
  EXPECT_EQ(FormatChannelWrite3(b, "SaveIRO", std::numeric_limits<std::int32_t>::max() + 1LL,
                                std::numeric_limits<std::int32_t>::min()),
            "(SaveIRO[2147483648]<-2147483648>)");
}

TEST(ValueTexts, UnitNameIsSixteenCharactersWithNulAsSpace) {
  ValueBuffer v;
  CommandBuffer b;
  char empty[17] = {};
  // A name made only of NULs travels as sixteen spaces.
  EXPECT_EQ(FormatTextValue(b, "SaveUN", UnitNameValue(v, empty)),
            "(SaveUN<                >)");
  char name[17] = "Hall";
  name[6] = 'X';  // bytes after the first NUL still travel
  // Hall, then its NUL and the byte after it as two spaces, then the X, then nine spaces: sixteen
  // characters in all.
  EXPECT_EQ(UnitNameValue(v, name), "Hall  X         ");
  char full[17] = "ABCDEFGHIJKLMNOP";
  // Sixteen letters fill the field exactly; the array's seventeenth byte, the string's NUL, is not
  // sent.
  EXPECT_EQ(UnitNameValue(v, full), "ABCDEFGHIJKLMNOP");
}

TEST(ValueTexts, HexIsUpperCaseInStorageOrder) {
  ValueBuffer v;
  NetworkSettings s{};
  const std::uint8_t mask[4] = {255, 255, 255, 0};
  std::memcpy(s.subnetMask, mask, 4);
  s.tcpPort = 23;
  EXPECT_EQ(HexValue(v, s.subnetMask, 4), "FFFFFF00");
  EXPECT_EQ(PortValue(v, s.tcpPort), "1700");
  // The port's bytes as stored in the record are little-endian.
  const auto* raw = reinterpret_cast<const std::uint8_t*>(&s);
  // Port 23 is 0x0017, stored as 17 00 at offsets 18 and 19 of the record, which is the same order
  // PortValue writes.
  EXPECT_EQ(raw[18], 0x17);
  EXPECT_EQ(raw[19], 0x00);
  const std::uint8_t many[20] = {0xAB};
  // Twenty bytes would take 40 digits, but only 28 fit in the value buffer.
  EXPECT_EQ(HexValue(v, many, 20).size(), 28u);  // cut to what the value buffer holds
}

TEST(ReplyDecoders, DecimalConversion) {
  // The cases show the rules: leading blanks and one sign are allowed, digits are read up to the
  // first other character, no digits give 0, and values past the 32-bit range stop at its limits.
  const struct {
    const char* text;
    std::int32_t value;
  } cases[] = {
      {"12", 12},        {"  42", 42},     {"\t\r\n7", 7},   {"+5", 5},
      {"-17", -17},      {"3.3", 3},       {"25V", 25},      {"", 0},
      {"abc", 0},        {"-", 0},         {"- 4", 0},       {"007", 7},
      {"2147483647", std::numeric_limits<std::int32_t>::max()},
      {"-2147483648", std::numeric_limits<std::int32_t>::min()},
      {"99999999999999999999", std::numeric_limits<std::int32_t>::max()},
      {"-99999999999999999999", std::numeric_limits<std::int32_t>::min()},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseDecimal(c.text), c.value) << '"' << c.text << '"';
}

TEST(ReplyDecoders, HexTextToBytes) {
  const struct {
    const char* text;
    std::uint8_t bytes[6];
  } cases[] = {
      {"0012a3ff0001", {0x00, 0x12, 0xA3, 0xFF, 0x00, 0x01}},
      {"C0A80164", {0xC0, 0xA8, 0x01, 0x64, 0, 0}},
      {"C0A", {0xC0, 0xA0, 0, 0, 0, 0}},      // a missing digit counts as 0
      {"zz1G", {0x00, 0x10, 0, 0, 0, 0}},     // other characters count as 0
      {"A", {0x0A, 0, 0, 0, 0, 0}},           // one character: its own value
      {"", {0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    std::uint8_t out[6];
    // Prefilling with 0xEE shows that all six output bytes are written, zeros included, even where
    // the text has run out.
    std::memset(out, 0xEE, sizeof out);
    HexToBytes(c.text, out, 6);
    EXPECT_EQ(0, std::memcmp(out, c.bytes, 6)) << c.text;
  }
  // PortFromHex reads the low byte first: 1700 gives 0x0017, which is 23.
  EXPECT_EQ(PortFromHex("1700"), 23);
  EXPECT_EQ(PortFromHex("401F"), 8000);
  EXPECT_EQ(PortFromHex("8813"), 5000);
}

TEST(ModelTest, Cv3100OnlyAfterTheFirstCharacter) {
  EXPECT_TRUE(IsCv3100("ZN-CV3100"));
  // CV3100 at the very start does not count, and an empty text is refused.
  EXPECT_FALSE(IsCv3100("CV3100"));
  EXPECT_FALSE(IsCv3100("ZN-CV3200"));
  EXPECT_FALSE(IsCv3100(""));
}

}  // namespace
}  // namespace cv
