#include <gtest/gtest.h>
#include <climits>
#include <cstring>
#include <filesystem>

#include "files/FirmwareBytes.h"
#include "files/FirmwareFile.h"
#include "files/TempDir.h"

namespace cv {
namespace {

namespace fs = std::filesystem;

using test::TempDir;
using test::WriteBytes;

void SetImageSize(std::vector<std::uint8_t>& bytes, std::int32_t size) {
  const auto u = static_cast<std::uint32_t>(size);
  for (int i = 0; i < 4; ++i) {
    bytes[292 + i] = static_cast<std::uint8_t>(u >> (8 * i));
  }
}

TEST(FirmwareHeader, FieldsSitAtTheirStoredOffsets) {
  auto header = MakeFirmwareHeader("ZN-CV3200", "1.23", "2024/01/31", 300);
  ASSERT_TRUE(header);
  const auto bytes = EncodeFirmwareHeader(*header);

  EXPECT_EQ(0, std::memcmp(bytes.data(), "ZN-CV3200\0\0\0\0\0\0\0\0", 17));
  EXPECT_EQ(0, std::memcmp(bytes.data() + 17, "1.23\0", 5));
  EXPECT_EQ(0, std::memcmp(bytes.data() + 22, "2024/01/31\0", 11));
  for (std::size_t i = 33; i < 292; ++i) {
    ASSERT_EQ(0, bytes[i]) << "reserved byte " << i;
  }
  // 300 = 0x012c, little-endian.
  EXPECT_EQ(0x2c, bytes[292]);
  EXPECT_EQ(0x01, bytes[293]);
  EXPECT_EQ(0x00, bytes[294]);
  EXPECT_EQ(0x00, bytes[295]);

  const FirmwareHeader back = DecodeFirmwareHeader(bytes);
  EXPECT_EQ("ZN-CV3200", back.DeviceName());
  EXPECT_EQ("1.23", back.Version());
  EXPECT_EQ("2024/01/31", back.ReleaseDate());
  EXPECT_EQ(300, back.imageSize);
}

TEST(FirmwareHeader, TextsMustLeaveRoomForTheirZeroByte) {
  std::string reason;
  EXPECT_TRUE(MakeFirmwareHeader(std::string(16, 'N'), "1234", "2024/01/31", 1));
  EXPECT_FALSE(MakeFirmwareHeader(std::string(17, 'N'), "1", "d", 1, &reason));
  EXPECT_FALSE(reason.empty());
  EXPECT_FALSE(MakeFirmwareHeader("ZN-CV3100", "12345", "d", 1));
  EXPECT_FALSE(MakeFirmwareHeader("ZN-CV3100", "1", "2024/01/31x", 1));
  EXPECT_FALSE(MakeFirmwareHeader("ZN-CV3100", "1", "d", kMaxFirmwareImageSize + 1u));
}

TEST(FirmwareFile, WrittenFileReadsBackWithItsImage) {
  TempDir dir;
  const fs::path path = dir.Path() / "unit.znf";
  const auto image = test::PatternImage(300);
  std::string reason;
  ASSERT_TRUE(WriteFirmwareFile(path, "ZN-CV3100", "", "2023/12/01", image, &reason)) << reason;
  EXPECT_EQ(296u + 300u, fs::file_size(path));

  const FirmwareReadResult read = ReadFirmwareFile(path);
  ASSERT_TRUE(read.Ok()) << read.reason;
  EXPECT_EQ("ZN-CV3100", read.header.DeviceName());
  EXPECT_EQ("", read.header.Version());
  EXPECT_EQ("2023/12/01", read.header.ReleaseDate());
  EXPECT_EQ(image, read.image.bytes);
}

TEST(FirmwareFile, MissingFileSaysFileNotFound) {
  TempDir dir;
  const FirmwareReadResult read = ReadFirmwareFile(dir.Path() / "gone.znf");
  EXPECT_EQ(FirmwareReadError::kNotFound, read.error);
  EXPECT_EQ("File Not found", read.reason);

  EXPECT_EQ(FirmwareReadError::kCannotOpen, ReadFirmwareFile(dir.Path()).error);
}

struct MalformedCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  FirmwareReadError error;
  std::size_t imageBytes;  // when accepted
};

std::vector<MalformedCase> MalformedCases() {
  std::vector<MalformedCase> cases;
  cases.push_back({"empty", {}, FirmwareReadError::kShortHeader, 0});
  cases.push_back({"header cut", std::vector<std::uint8_t>(295, 0), FirmwareReadError::kShortHeader, 0});
  cases.push_back({"image one byte short", test::FirmwareBytes("ZN-CV3100", 10, 9),
                   FirmwareReadError::kTruncated, 0});
  cases.push_back({"header only, image announced", test::FirmwareBytes("ZN-CV3100", 10, 0),
                   FirmwareReadError::kTruncated, 0});

  auto negative = test::FirmwareBytes("ZN-CV3100", 4);
  SetImageSize(negative, -1);
  cases.push_back({"negative size", negative, FirmwareReadError::kNegativeSize, 0});
  auto lowest = test::FirmwareBytes("ZN-CV3100", 4);
  SetImageSize(lowest, INT32_MIN);
  cases.push_back({"most negative size", lowest, FirmwareReadError::kNegativeSize, 0});
  auto huge = test::FirmwareBytes("ZN-CV3100", 4);
  SetImageSize(huge, kMaxFirmwareImageSize + 1);
  cases.push_back({"absurd size", huge, FirmwareReadError::kTooLarge, 0});

  auto name = test::FirmwareBytes("ZN-CV3100", 4);
  std::memset(name.data(), 'N', 17);
  cases.push_back({"device name without end", name, FirmwareReadError::kUnterminatedText, 0});
  auto version = test::FirmwareBytes("ZN-CV3100", 4);
  std::memset(version.data() + 17, '9', 5);
  cases.push_back({"version without end", version, FirmwareReadError::kUnterminatedText, 0});
  auto date = test::FirmwareBytes("ZN-CV3100", 4);
  std::memset(date.data() + 22, '1', 11);
  cases.push_back({"release date without end", date, FirmwareReadError::kUnterminatedText, 0});

  cases.push_back({"no image", test::FirmwareBytes("ZN-CV3100", 0), FirmwareReadError::kNone, 0});
  cases.push_back({"exact length", test::FirmwareBytes("ZN-CV3100", 300), FirmwareReadError::kNone, 300});
  auto trailing = test::FirmwareBytes("ZN-CV3100", 5);
  trailing.insert(trailing.end(), {0xEE, 0xEE, 0xEE});
  cases.push_back({"bytes after the image", trailing, FirmwareReadError::kNone, 5});
  return cases;
}

// Buffers and files of the same bytes must get the same verdict; the exact-size vectors let the
// address sanitizer catch any read past the end.
TEST(FirmwareFile, MalformedFilesAreRefusedWithAReason) {
  TempDir dir;
  for (const MalformedCase& c : MalformedCases()) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir.Path() / "case.znf";
    WriteBytes(path, c.bytes);
    for (const FirmwareReadResult& read : {ParseFirmware(c.bytes), ReadFirmwareFile(path)}) {
      EXPECT_EQ(c.error, read.error) << read.reason;
      if (c.error == FirmwareReadError::kNone) {
        EXPECT_EQ(test::PatternImage(c.imageBytes), read.image.bytes);
      } else {
        EXPECT_FALSE(read.reason.empty());
        EXPECT_TRUE(read.image.Empty());
      }
    }
  }
}

}  // namespace
}  // namespace cv
