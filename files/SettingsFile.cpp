/*
 * Converts the fixed settings record to and from its little-endian bytes, field by field, and
 * repairs records read from disk. SettingsFromFileBytes checks the magic and, for a short file,
 * keeps only the fields the file holds whole. CSettingsFile::Read loads at most one record through
 * OpenRegularFile, passes the bytes to SettingsFromFileBytes and writes the result back when it
 * asks for replacement. Write and Reset always store one full encoded record through
 * WriteFileAtomically.
 */
#include "files/SettingsFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "files/RegularFile.h"

namespace cv {
namespace {

// Stores byte i from bits 8i to 8i+7 of the unsigned value, low byte first: port 23 becomes the
// bytes 23, 0.
template <typename T>
void PutLe(std::uint8_t* out, T value) {
  const auto v = static_cast<std::make_unsigned_t<T>>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    out[i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
}

// Inverse of PutLe: it builds the unsigned value byte by byte and casts back only at the end, so
// negative int32 values survive the round trip.
template <typename T>
T GetLe(const std::uint8_t* in) {
  std::make_unsigned_t<T> v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    v = static_cast<std::make_unsigned_t<T>>(v | (static_cast<std::make_unsigned_t<T>>(in[i])
                                                  << (8 * i)));
  }
  return static_cast<T>(v);
}

bool MagicMatches(std::span<const std::uint8_t> bytes) {
  // The text up to its zero byte must equal the magic, so the zero byte must be there too.
  if (bytes.size() <= kSettingsMagic.size()) {
    return false;
  }
  return std::memcmp(bytes.data(), kSettingsMagic.data(), kSettingsMagic.size()) == 0 &&
         bytes[kSettingsMagic.size()] == 0;
}

}  // namespace

std::string_view SettingsRecord::FirmwarePath() const {
  // The search is bounded by the field; with no zero byte the view covers all 1024 bytes, which
  // SettingsFromFileBytes uses to detect an unterminated path.
  const char* end = std::find(firmwarePath, firmwarePath + sizeof(firmwarePath), '\0');
  return {firmwarePath, static_cast<std::size_t>(end - firmwarePath)};
}

bool SettingsRecord::SetFirmwarePath(std::string_view path) {
  if (path.size() >= sizeof(firmwarePath) || path.find('\0') != std::string_view::npos) {
    return false;
  }
  // The whole field is zeroed first, so no bytes of an older, longer path remain after the new
  // one.
  std::memset(firmwarePath, 0, sizeof(firmwarePath));
  std::memcpy(firmwarePath, path.data(), path.size());
  return true;
}

SettingsRecord DefaultSettings() {
  SettingsRecord record{};
  std::memcpy(record.magic, kSettingsMagic.data(), kSettingsMagic.size());
  const std::uint8_t ip[4] = {192, 168, 0, 239};
  std::memcpy(record.ipAddress, ip, sizeof(ip));
  record.port = 23;
  record.autoUpdate = 1;
  record.pathValid = 0;
  record.SetFirmwarePath("NONE");
  return record;
}

std::array<std::uint8_t, kSettingsRecordSize> EncodeSettings(const SettingsRecord& record) {
  std::array<std::uint8_t, kSettingsRecordSize> bytes{};
  std::uint8_t* out = bytes.data();
  std::memcpy(out + offsetof(SettingsRecord, magic), record.magic, sizeof(record.magic));
  std::memcpy(out + offsetof(SettingsRecord, ipAddress), record.ipAddress, 4);
  // The spare byte is carried through as the record holds it, not forced to zero.
  out[offsetof(SettingsRecord, unused21)] = record.unused21;
  PutLe(out + offsetof(SettingsRecord, port), record.port);
  PutLe(out + offsetof(SettingsRecord, autoUpdate), record.autoUpdate);
  PutLe(out + offsetof(SettingsRecord, pathValid), record.pathValid);
  std::memcpy(out + offsetof(SettingsRecord, firmwarePath), record.firmwarePath,
              sizeof(record.firmwarePath));
  return bytes;
}

SettingsRecord DecodeSettings(std::span<const std::uint8_t, kSettingsRecordSize> bytes) {
  SettingsRecord record{};
  const std::uint8_t* in = bytes.data();
  std::memcpy(record.magic, in + offsetof(SettingsRecord, magic), sizeof(record.magic));
  std::memcpy(record.ipAddress, in + offsetof(SettingsRecord, ipAddress), 4);
  record.unused21 = in[offsetof(SettingsRecord, unused21)];
  record.port = GetLe<std::uint16_t>(in + offsetof(SettingsRecord, port));
  record.autoUpdate = GetLe<std::int32_t>(in + offsetof(SettingsRecord, autoUpdate));
  record.pathValid = GetLe<std::int32_t>(in + offsetof(SettingsRecord, pathValid));
  std::memcpy(record.firmwarePath, in + offsetof(SettingsRecord, firmwarePath),
              sizeof(record.firmwarePath));
  return record;
}

SettingsRecord SettingsFromFileBytes(std::span<const std::uint8_t> bytes, bool* replace) {
  if (replace) {
    *replace = false;
  }
  if (!MagicMatches(bytes)) {
    if (replace) {
      *replace = true;
    }
    return DefaultSettings();
  }
  const SettingsRecord defaults = DefaultSettings();
  // A full record is decoded as stored; any bytes past it are ignored.
  if (bytes.size() >= kSettingsRecordSize) {
    SettingsRecord record = DecodeSettings(bytes.first<kSettingsRecordSize>());
    // A stored path always ends inside its field; one that does not is no path the user chose
    // (a damaged or foreign file), so it is not offered for opening.
    if (record.FirmwarePath().size() >= sizeof(record.firmwarePath)) {
      record.pathValid = defaults.pathValid;
      std::memcpy(record.firmwarePath, defaults.firmwarePath, sizeof(record.firmwarePath));
    }
    return record;
  }

  // Right magic but short: start from the defaults and take each field the file holds whole.
  auto full = EncodeSettings(defaults);
  std::copy(bytes.begin(), bytes.end(), full.begin());
  const SettingsRecord mixed = DecodeSettings(full);
  SettingsRecord record = defaults;
  auto held = [&](std::size_t offset, std::size_t size) { return bytes.size() >= offset + size; };
  std::memcpy(record.magic, mixed.magic, sizeof(record.magic));
  if (held(offsetof(SettingsRecord, ipAddress), 4)) {
    std::memcpy(record.ipAddress, mixed.ipAddress, 4);
  }
  if (held(offsetof(SettingsRecord, port), 2)) {
    record.port = mixed.port;
  }
  if (held(offsetof(SettingsRecord, autoUpdate), 4)) {
    record.autoUpdate = mixed.autoUpdate;
  }
  // The path counts as held when its zero byte is in the file; the flag goes with it.
  const std::size_t pathAt = offsetof(SettingsRecord, firmwarePath);
  const bool pathHeld =
      bytes.size() > pathAt &&
      std::find(bytes.begin() + static_cast<std::ptrdiff_t>(pathAt), bytes.end(), 0) != bytes.end();
  // The flag ends at byte 28 and the path starts at 32, so a file that holds the path's zero byte
  // also holds the flag whole.
  if (pathHeld && held(offsetof(SettingsRecord, pathValid), 4)) {
    record.pathValid = mixed.pathValid;
    std::memcpy(record.firmwarePath, mixed.firmwarePath, sizeof(record.firmwarePath));
  }
  return record;
}

CSettingsFile::CSettingsFile() : m_path(kSettingsFileName) {}

CSettingsFile::CSettingsFile(std::filesystem::path path) : m_path(std::move(path)) {}

CSettingsFile CSettingsFile::InDirectory(const std::filesystem::path& dir) {
  return CSettingsFile(dir / kSettingsFileName);
}

SettingsRecord CSettingsFile::Read() const {
  // A FIFO or a device in the settings file's place gets the defaults and is left alone.
  const OpenedFile opened = OpenRegularFile(m_path);
  // Only a missing file is recreated; any other open failure, such as a directory in its place or
  // no permission, gives the defaults and leaves the path alone.
  if (opened.fd < 0) {
    return opened.error == OpenRegularError::kNotFound ? Reset() : DefaultSettings();
  }
  const int fd = opened.fd;
  // At most one record is read; anything after it is not ours to interpret.
  std::vector<std::uint8_t> bytes(kSettingsRecordSize);
  std::size_t got = 0;
  bool failed = false;
  // Reads repeat until a full record, end of file or an error, because one read may return fewer
  // bytes; EINTR is retried.
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      failed = true;
      break;
    }
    if (n == 0) {
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (failed) {
    return DefaultSettings();
  }
  // Trimmed to what arrived, so an empty or short file reaches SettingsFromFileBytes at its true
  // length.
  bytes.resize(got);
  bool replace = false;
  SettingsRecord record = SettingsFromFileBytes(bytes, &replace);
  if (replace) {
    // The result is ignored: Read returns the repaired record even when it could not be stored.
    Write(record);
  }
  return record;
}

bool CSettingsFile::Write(const SettingsRecord& record) const {
  const auto bytes = EncodeSettings(record);
  // m_fault, set only through SetFaultHookForTest, is passed on unchanged.
  return WriteFileAtomically(m_path, bytes, nullptr, m_fault);
}

SettingsRecord CSettingsFile::Reset() const {
  const SettingsRecord defaults = DefaultSettings();
  // The write result is ignored; the defaults are returned either way.
  Write(defaults);
  return defaults;
}

}  // namespace cv
