// A settings file whose firmware path has no zero byte inside its 1024-byte field holds no path
// the program could have written (a stored path always ends inside the field). Found by fuzzing
// the reader: such a record was taken with its "valid" flag and a path of 1024 characters, which
// the firmware file page would then try to open.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "files/SettingsFile.h"
#include "files/TempDir.h"

namespace cv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A whole record with the right magic, the valid flag set and the path field as given.
Bytes RecordWithPathField(const Bytes& pathField, std::size_t extra = 0) {
  SettingsRecord record = DefaultSettings();
  record.port = 8000;
  record.autoUpdate = 0;
  record.pathValid = 1;
  const auto encoded = EncodeSettings(record);
  Bytes bytes(encoded.begin(), encoded.end());
  std::copy(pathField.begin(), pathField.end(), bytes.begin() + 32);
  bytes.resize(bytes.size() + extra, 0x41);
  return bytes;
}

TEST(SettingsPath, APathWithoutItsEndIsNoPath) {
  struct Case {
    const char* name;
    Bytes field;
    std::size_t extra;
    bool kept;
  };
  Bytes unterminated(1024, 'a');
  Bytes fuzzed(1024, 0x15);  // the fuzzer's case: control bytes up to the end of the field
  std::memcpy(fuzzed.data(), "dddd", 4);
  Bytes endsLast(1024, 'b');
  endsLast.back() = 0;
  const Case cases[] = {
      {"1024 letters", unterminated, 0, false},
      {"fuzzed field, bytes after the record", fuzzed, 56, false},
      {"1023 letters and the zero byte", endsLast, 0, true},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = RecordWithPathField(c.field, c.extra);
    bool replace = true;
    const SettingsRecord record = SettingsFromFileBytes(bytes, &replace);
    EXPECT_FALSE(replace);
    EXPECT_EQ(record.port, 8000);
    EXPECT_EQ(record.autoUpdate, 0);
    EXPECT_LT(record.FirmwarePath().size(), sizeof record.firmwarePath);
    if (c.kept) {
      EXPECT_EQ(record.pathValid, 1);
      EXPECT_EQ(record.FirmwarePath(), std::string(1023, 'b'));
    } else {
      EXPECT_EQ(record.pathValid, 0);
      EXPECT_EQ(record.FirmwarePath(), "NONE");
    }
    // The file itself is read the same way and left as it was.
    const auto path = dir.Path() / kSettingsFileName;
    test::WriteBytes(path, bytes);
    EXPECT_EQ(EncodeSettings(CSettingsFile(path).Read()), EncodeSettings(record));
    EXPECT_EQ(test::ReadBytes(path), bytes);
  }
}

}  // namespace
}  // namespace cv
