/*
 * Tests CSettingsFile and the record codec against a fixed 1056-byte layout: a 13-byte magic
 * followed by a zero byte, the address at offset 17, a little-endian port at 22, the auto-update
 * and path-valid flags as 4-byte words at 24 and 28, and a 1024-byte path field from 32. Each
 * fixture works in its own temporary directory. Reading a missing or wrongly marked file writes
 * the defaults back, while a short file keeps only its whole fields. Writes go through steps that
 * a fault hook can fail one at a time.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "files/SettingsFile.h"
#include "files/TempDir.h"

namespace cv {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes DefaultFileBytes() {
  // 1056 bytes is the 32-byte head plus the 1024-byte path field; everything not copied in stays
  // zero, including the byte after the magic and the path-valid word.
  Bytes bytes(1056, 0);
  std::memcpy(bytes.data(), "ZN-CVXXXX_ZND", 13);
  const std::uint8_t fields[] = {0xc0, 0xa8, 0x00, 0xef, 0x00, 0x17, 0x00,
                                 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  std::memcpy(bytes.data() + 17, fields, sizeof(fields));
  std::memcpy(bytes.data() + 32, "NONE", 4);
  return bytes;
}

SettingsRecord Custom() {
  SettingsRecord record = DefaultSettings();
  const std::uint8_t ip[4] = {10, 1, 2, 254};
  std::memcpy(record.ipAddress, ip, 4);
  record.port = 0x1388;  // 5000
  record.autoUpdate = 0;
  record.pathValid = 1;
  record.SetFirmwarePath("/srv/fw/ZN-CV3100.znf");
  return record;
}

bool Same(const SettingsRecord& a, const SettingsRecord& b) {
  return EncodeSettings(a) == EncodeSettings(b);
}

class SettingsFileTest : public ::testing::Test {
 protected:
  test::TempDir m_dir;
  // Declared after m_dir so the directory already exists when the file object is built from its
  // path.
  CSettingsFile m_file = CSettingsFile::InDirectory(m_dir.Path());
  fs::path Path() const { return m_dir.Path() / "ZN-CVXXXX.znd"; }
  std::size_t EntriesInDir() const {
    // Counting every entry in the directory shows whether a write left a temporary file beside the
    // settings file.
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(m_dir.Path()), {}));
  }
};

TEST_F(SettingsFileTest, FirstReadCreatesTheDefaultFileByteForByte) {
  EXPECT_EQ(fs::path("ZN-CVXXXX.znd"), CSettingsFile().Path());
  ASSERT_FALSE(fs::exists(Path()));

  const SettingsRecord record = m_file.Read();

  EXPECT_EQ(DefaultFileBytes(), test::ReadBytes(Path()));
  EXPECT_TRUE(Same(DefaultSettings(), record));
  EXPECT_EQ(23, record.port);
  EXPECT_EQ(1, record.autoUpdate);
  EXPECT_EQ("NONE", record.FirmwarePath());
}

TEST_F(SettingsFileTest, WrittenRecordKeepsItsOffsetsAndReadsBack) {
  ASSERT_TRUE(m_file.Write(Custom()));
  const Bytes bytes = test::ReadBytes(Path());
  ASSERT_EQ(1056u, bytes.size());
  EXPECT_EQ((Bytes{10, 1, 2, 254}), Bytes(bytes.begin() + 17, bytes.begin() + 21));
  // Port 5000 is 0x1388, stored low byte first as 0x88 0x13; autoUpdate 0 and pathValid 1 each
  // fill four bytes.
  EXPECT_EQ((Bytes{0x88, 0x13}), Bytes(bytes.begin() + 22, bytes.begin() + 24));
  EXPECT_EQ((Bytes{0, 0, 0, 0}), Bytes(bytes.begin() + 24, bytes.begin() + 28));
  EXPECT_EQ((Bytes{1, 0, 0, 0}), Bytes(bytes.begin() + 28, bytes.begin() + 32));
  // 22 bytes covers the 21-character path and its zero byte.
  EXPECT_EQ(0, std::memcmp(bytes.data() + 32, "/srv/fw/ZN-CV3100.znf", 22));

  EXPECT_TRUE(Same(Custom(), m_file.Read()));
  EXPECT_EQ(1u, EntriesInDir());
}

TEST_F(SettingsFileTest, WrongMagicIsReplacedByTheDefaults) {
  const auto valid = EncodeSettings(Custom());
  Bytes oneCharOff(valid.begin(), valid.end());
  oneCharOff[5] = 'Y';
  Bytes noZeroAfterMagic(valid.begin(), valid.end());
  noZeroAfterMagic[13] = 'X';
  const Bytes tooShortForMagic(valid.begin(), valid.begin() + 10);

  for (const Bytes& bytes : {oneCharOff, noZeroAfterMagic, tooShortForMagic, Bytes{}}) {
    test::WriteBytes(Path(), bytes);
    EXPECT_TRUE(Same(DefaultSettings(), m_file.Read()));
    EXPECT_EQ(DefaultFileBytes(), test::ReadBytes(Path()));
  }
}

// A file with the right magic that ends early keeps each field it holds whole; the rest take
// their defaults, and a path that is not there whole is not trusted (nor its flag).
TEST_F(SettingsFileTest, ShortFileIsFilledFieldByField) {
  const auto full = EncodeSettings(Custom());
  struct Case {
    std::size_t length;
    bool ip, port, autoUpdate, path;
  };
  // Lengths sit at field ends: 14 holds the magic and its zero, 21 ends the address, 24 the port,
  // 40 holds both flags but only 8 path bytes, and 54 is 32 plus the 21-character path and its
  // zero; 1055 lacks only the last byte of the path field.
  const Case cases[] = {
      {14, false, false, false, false}, {21, true, false, false, false},
      {24, true, true, false, false},   {40, true, true, true, false},
      {54, true, true, true, true},     {1055, true, true, true, true},
  };
  const SettingsRecord defaults = DefaultSettings();
  const SettingsRecord custom = Custom();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    test::WriteBytes(Path(), Bytes(full.begin(), full.begin() + c.length));
    const SettingsRecord r = m_file.Read();
    EXPECT_EQ(0, std::memcmp(r.ipAddress, (c.ip ? custom : defaults).ipAddress, 4));
    EXPECT_EQ((c.port ? custom : defaults).port, r.port);
    EXPECT_EQ((c.autoUpdate ? custom : defaults).autoUpdate, r.autoUpdate);
    EXPECT_EQ((c.path ? custom : defaults).pathValid, r.pathValid);
    EXPECT_EQ((c.path ? custom : defaults).FirmwarePath(), r.FirmwarePath());
  }
}

TEST_F(SettingsFileTest, FailedWriteLeavesTheOldFileWhole) {
  ASSERT_TRUE(m_file.Write(Custom()));
  const Bytes before = test::ReadBytes(Path());

  for (AtomicWriteStep step : {AtomicWriteStep::kOpen, AtomicWriteStep::kWrite,
                               AtomicWriteStep::kSync, AtomicWriteStep::kRename}) {
    SCOPED_TRACE(static_cast<int>(step));
    int calls = 0;
    // Returning true fails the write at the step named in this pass; counting calls shows the hook
    // was consulted at all.
    m_file.SetFaultHookForTest([&](AtomicWriteStep s) {
      ++calls;
      return s == step;
    });
    EXPECT_FALSE(m_file.Write(DefaultSettings()));
    EXPECT_GT(calls, 0);
    EXPECT_EQ(before, test::ReadBytes(Path()));
    EXPECT_EQ(1u, EntriesInDir()) << "temporary file left behind";
  }
  // An empty hook injects no faults, so the following write must succeed and replace the file.
  m_file.SetFaultHookForTest({});
  EXPECT_TRUE(m_file.Write(DefaultSettings()));
  EXPECT_EQ(DefaultFileBytes(), test::ReadBytes(Path()));
}

TEST_F(SettingsFileTest, UnreadableOrUnwritablePlaceGivesDefaultsWithoutWriting) {
  // A directory where the file should be: cannot be read as the file, must not be replaced.
  fs::create_directory(Path());
  EXPECT_TRUE(Same(DefaultSettings(), m_file.Read()));
  EXPECT_TRUE(fs::is_directory(Path()));

  const CSettingsFile nowhere = CSettingsFile::InDirectory(m_dir.Path() / "missing" / "dir");
  EXPECT_TRUE(Same(DefaultSettings(), nowhere.Read()));
  EXPECT_FALSE(nowhere.Write(Custom()));
}

TEST(SettingsRecord, PathThatDoesNotFitIsRefusedNotCut) {
  SettingsRecord record = DefaultSettings();
  // 1023 characters fit because the 1024-byte field keeps room for the zero byte; 1024 are refused
  // and the earlier path stays.
  EXPECT_TRUE(record.SetFirmwarePath(std::string(1023, 'p')));
  EXPECT_EQ(1023u, record.FirmwarePath().size());
  EXPECT_FALSE(record.SetFirmwarePath(std::string(1024, 'q')));
  EXPECT_EQ(std::string(1023, 'p'), record.FirmwarePath());
}

}  // namespace
}  // namespace cv
