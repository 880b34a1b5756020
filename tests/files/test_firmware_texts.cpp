// A firmware file's version and release date go into the unit inside a command. A text that
// cannot travel there as it is makes the file refused when it is read, from disk or from a
// download, with the reason; it is never cut or cleaned into a text the file did not name.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/FirmwareBytes.h"
#include "files/FirmwareFetch.h"
#include "files/FirmwareFile.h"
#include "files/TempDir.h"

namespace cv {
namespace {

namespace fs = std::filesystem;

// A well-formed file of the given texts, written byte by byte so that the writer's own checks
// do not stand in the way.
std::vector<std::uint8_t> FileWithTexts(const std::string& version, const std::string& date) {
  std::vector<std::uint8_t> bytes = test::FirmwareBytes("ZN-CV3200", 20);
  std::memset(bytes.data() + 17, 0, 5);
  std::memset(bytes.data() + 22, 0, 11);
  std::memcpy(bytes.data() + 17, version.data(), std::min<std::size_t>(version.size(), 5));
  std::memcpy(bytes.data() + 22, date.data(), std::min<std::size_t>(date.size(), 11));
  return bytes;
}

struct TextCase {
  const char* name;
  std::string version;
  std::string date;
  FirmwareReadError error;
  const char* inReason;  // a piece the reason must hold
};

std::vector<TextCase> TextCases() {
  return {
      {"plain texts", "2.03", "2020-01-31", FirmwareReadError::kNone, ""},
      {"empty texts", "", "", FirmwareReadError::kNone, ""},
      {"allowed punctuation", "v!~", "#$%&'*+,-.", FirmwareReadError::kNone, ""},
      {"spaces and symbols", "1 2", "a@{}|^_`;:", FirmwareReadError::kNone, ""},
      {"closing parenthesis in version", "2.0)", "2020-01-31", FirmwareReadError::kUnsendableText, "')'"},
      {"opening parenthesis in version", "(2.0", "2020-01-31", FirmwareReadError::kUnsendableText, "'('"},
      {"angle bracket in version", "2<3", "2020-01-31", FirmwareReadError::kUnsendableText, "'<'"},
      {"closing angle in date", "2.03", "2020>01", FirmwareReadError::kUnsendableText, "'>'"},
      {"square brackets in date", "2.03", "[2020]", FirmwareReadError::kUnsendableText, "'['"},
      {"closing square bracket in date", "2.03", "2020]", FirmwareReadError::kUnsendableText, "']'"},
      {"line feed in version", "2\n3", "2020-01-31", FirmwareReadError::kUnsendableText, "0x0A"},
      {"carriage return in date", "2.03", "2020\r01", FirmwareReadError::kUnsendableText, "0x0D"},
      {"tab in date", "2.03", "\t2020", FirmwareReadError::kUnsendableText, "0x09"},
      {"delete in version", "2\x7F", "2020-01-31", FirmwareReadError::kUnsendableText, "0x7F"},
      {"high byte in date", "2.03", "2020\xE9", FirmwareReadError::kUnsendableText, "0xE9"},
      {"version one too long", "2.031", "2020-01-31", FirmwareReadError::kUnterminatedText, "version"},
      {"date one too long", "2.03", "2020-01-311", FirmwareReadError::kUnterminatedText, "release date"},
  };
}

TEST(FirmwareTexts, ATextThatCannotBeWrittenIntoTheUnitRefusesTheFile) {
  test::TempDir dir;
  const FirmwareModel& model = kFirmwareModels[1];
  for (const TextCase& c : TextCases()) {
    SCOPED_TRACE(c.name);
    const auto bytes = FileWithTexts(c.version, c.date);
    const fs::path path = dir.Path() / "texts.znf";
    test::WriteBytes(path, bytes);
    for (const FirmwareReadResult& read : {ParseFirmware(bytes), ReadFirmwareFile(path)}) {
      EXPECT_EQ(c.error, read.error) << read.reason;
      EXPECT_NE(read.reason.find(c.inReason), std::string::npos) << read.reason;
      if (c.error == FirmwareReadError::kNone) {
        EXPECT_EQ(c.version, read.header.Version());
        EXPECT_EQ(c.date, read.header.ReleaseDate());
        EXPECT_EQ(20, read.image.Size());
      } else {
        EXPECT_TRUE(read.image.Empty());
      }
    }
    // A download is the same file: refused as "The file was not found", with the reason.
    const FirmwareDownload download = CheckDownloadedFirmware(bytes, model);
    EXPECT_EQ(download.Successful(), c.error == FirmwareReadError::kNone) << download.detail;
    if (!download.Successful()) {
      EXPECT_EQ(download.resultText, kDownloadFileNotFound);
      EXPECT_NE(download.detail.find(c.inReason), std::string::npos) << download.detail;
    }
  }
}

TEST(FirmwareTexts, NoFileIsMadeThatTheReaderWouldRefuse) {
  for (const TextCase& c : TextCases()) {
    SCOPED_TRACE(c.name);
    std::string reason;
    const auto header = MakeFirmwareHeader("ZN-CV3200", c.version, c.date, 1, &reason);
    EXPECT_EQ(header.has_value(), c.error == FirmwareReadError::kNone) << reason;
    if (!header) {
      EXPECT_FALSE(reason.empty());
    }
  }
}

TEST(FirmwareTexts, TheReasonNamesTheFieldAndTheCharacter) {
  EXPECT_EQ(UnsendableTextReason("firmware version", "2.03"), "");
  const std::string reason = UnsendableTextReason("release date", "20)1");
  EXPECT_NE(reason.find("release date"), std::string::npos) << reason;
  EXPECT_NE(reason.find("')'"), std::string::npos) << reason;
}

}  // namespace
}  // namespace cv
