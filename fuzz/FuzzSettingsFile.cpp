// The settings file reader fed any file content, through the record decoder and through
// CSettingsFile::Read on a real file.
//
// Checked: a wrong magic gives the defaults and a rewrite of the whole file with them; the right
// magic keeps the file as it is and takes every field the file holds whole (the rest default); a
// kept path never runs past its field, and "valid" never goes with a path the file did not hold;
// whatever Read leaves on disk is a whole record that reads back as what Read returned.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "files/SettingsFile.h"

namespace {

bool SameRecord(const cv::SettingsRecord& a, const cv::SettingsRecord& b) {
  return cv::EncodeSettings(a) == cv::EncodeSettings(b);
}

std::vector<std::uint8_t> Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Removed when the fuzzer exits.
struct CScratchDir {
  std::filesystem::path path;
  ~CScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

const std::filesystem::path& ScratchDir() {
  static const CScratchDir dir{[] {
    // Memory-backed when there is such a place: every rewrite of a wrong file is synced.
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::string pattern = (base / "cv-fuzz-settings-XXXXXX").string();
    const char* made = ::mkdtemp(pattern.data());
    return std::filesystem::path(made ? made : "/tmp/cv-fuzz-settings");
  }()};
  return dir.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace cv;
  const std::span<const std::uint8_t> bytes(data, size);
  bool replace = false;
  const SettingsRecord record = SettingsFromFileBytes(bytes, &replace);
  const SettingsRecord defaults = DefaultSettings();

  const bool magicGood = size > kSettingsMagic.size() &&
                         std::memcmp(data, kSettingsMagic.data(), kSettingsMagic.size()) == 0 &&
                         data[kSettingsMagic.size()] == 0;
  CV_FUZZ_CHECK(replace == !magicGood);
  CV_FUZZ_CHECK(record.FirmwarePath().size() < sizeof record.firmwarePath);
  if (!magicGood) {
    CV_FUZZ_CHECK(SameRecord(record, defaults));
  } else if (size >= kSettingsRecordSize) {
    const auto encoded = EncodeSettings(record);
    if (std::memchr(data + 32, 0, 1024) != nullptr) {
      CV_FUZZ_CHECK(std::memcmp(encoded.data(), data, kSettingsRecordSize) == 0);
    } else {
      // Every other field as stored; the path that has no end is no path.
      CV_FUZZ_CHECK(std::memcmp(encoded.data(), data, 28) == 0);
      CV_FUZZ_CHECK(record.pathValid == 0 && record.FirmwarePath() == "NONE");
    }
  } else {
    auto held = [&](std::size_t offset, std::size_t n) { return size >= offset + n; };
    CV_FUZZ_CHECK(record.port == (held(22, 2) ? static_cast<std::uint16_t>(data[22] | data[23] << 8) : 23));
    if (!held(17, 4)) CV_FUZZ_CHECK(std::memcmp(record.ipAddress, defaults.ipAddress, 4) == 0);
    if (!held(24, 4)) CV_FUZZ_CHECK(record.autoUpdate == 1);
    // A path cut off by the end of the file is not a path the user chose.
    const bool pathEnds = size > 32 && std::memchr(data + 32, 0, size - 32) != nullptr;
    if (!pathEnds || !held(28, 4)) {
      CV_FUZZ_CHECK(record.pathValid == 0);
      CV_FUZZ_CHECK(record.FirmwarePath() == "NONE");
    }
  }

  // Through the file: what Read returns equals the decoder's record, and the file it leaves is
  // either untouched or a whole record of the defaults.
  const std::filesystem::path path = ScratchDir() / kSettingsFileName;
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const SettingsRecord read = CSettingsFile(path).Read();
  CV_FUZZ_CHECK(SameRecord(read, record));
  const std::vector<std::uint8_t> after = Slurp(path);
  if (magicGood) {
    CV_FUZZ_CHECK(after == std::vector<std::uint8_t>(data, data + size));
  } else {
    const auto expected = EncodeSettings(defaults);
    CV_FUZZ_CHECK(after == std::vector<std::uint8_t>(expected.begin(), expected.end()));
  }
  bool again = true;
  CV_FUZZ_CHECK(SameRecord(SettingsFromFileBytes(after, &again), read));
  CV_FUZZ_CHECK(!again);
  return 0;
}
