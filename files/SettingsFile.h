#pragma once
// The settings file "ZN-CVXXXX.znd": the last TCP/IP address and port, the Auto Update option
// and the last firmware file, kept between runs as one fixed 1056-byte record. Callers change
// fields only by read, modify, write of the whole record.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "files/AtomicFile.h"

namespace cv {

// Layout as stored (little-endian). Encode/Decode do the byte order explicitly.
struct SettingsRecord {
  char magic[17];
  std::uint8_t ipAddress[4];  // first octet first
  std::uint8_t unused21;
  std::uint16_t port;
  std::int32_t autoUpdate;
  std::int32_t pathValid;
  char firmwarePath[1024];

  // Up to the zero byte, never past the field.
  std::string_view FirmwarePath() const;
  // False, and the record unchanged, for a path that does not fit with its zero byte: a cut
  // path would name another file.
  bool SetFirmwarePath(std::string_view path);
};

static_assert(sizeof(SettingsRecord) == 1056);
static_assert(offsetof(SettingsRecord, magic) == 0);
static_assert(offsetof(SettingsRecord, ipAddress) == 17);
static_assert(offsetof(SettingsRecord, port) == 22);
static_assert(offsetof(SettingsRecord, autoUpdate) == 24);
static_assert(offsetof(SettingsRecord, pathValid) == 28);
static_assert(offsetof(SettingsRecord, firmwarePath) == 32);

inline constexpr std::size_t kSettingsRecordSize = sizeof(SettingsRecord);
inline constexpr std::string_view kSettingsMagic = "ZN-CVXXXX_ZND";
inline constexpr std::string_view kSettingsFileName = "ZN-CVXXXX.znd";

// 192.168.0.239, port 23, Auto Update on, no firmware path ("NONE"); unused bytes zero.
SettingsRecord DefaultSettings();

std::array<std::uint8_t, kSettingsRecordSize> EncodeSettings(const SettingsRecord& record);
// Whatever the bytes hold; the magic is not checked here.
SettingsRecord DecodeSettings(std::span<const std::uint8_t, kSettingsRecordSize> bytes);

// Turns what was read from a file into the record the program uses: a wrong magic (a file too
// short to hold it included) gives the defaults and *replace = true; with the right magic, a
// field the file does not hold whole takes its default (and a missing path, or one without its
// zero byte inside the field, also clears pathValid, so that "NONE" is never opened as a file).
SettingsRecord SettingsFromFileBytes(std::span<const std::uint8_t> bytes, bool* replace);

class CSettingsFile {
 public:
  // The file in the working directory.
  CSettingsFile();
  explicit CSettingsFile(std::filesystem::path path);
  static CSettingsFile InDirectory(const std::filesystem::path& dir);

  const std::filesystem::path& Path() const { return m_path; }

  // Never fails: no file, or one with a wrong magic, is replaced by the defaults (written);
  // a file that exists but cannot be read gives the defaults without touching it.
  SettingsRecord Read() const;
  // Replaces the file whole or leaves it as it was; false when it could not be written.
  bool Write(const SettingsRecord& record) const;
  // Writes the defaults and returns them.
  SettingsRecord Reset() const;

  void SetFaultHookForTest(AtomicWriteFault fault) { m_fault = std::move(fault); }

 private:
  std::filesystem::path m_path;
  AtomicWriteFault m_fault;
};

}  // namespace cv
