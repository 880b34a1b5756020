#pragma once
// The firmware file (.znf): a 296-byte header naming the model, the firmware version and its
// release date, followed by the image that is streamed unchanged to the unit's boot loader.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cv {

// Layout as stored. Texts are zero-terminated inside their field; integers little-endian.
// Encode/Decode do the byte order explicitly, so the in-memory struct is never written raw.
struct FirmwareHeader {
  char deviceName[17];
  char version[5];
  char releaseDate[11];
  char reserved[259];
  std::int32_t imageSize;

  // The texts up to their zero byte, never past their field.
  std::string_view DeviceName() const;
  std::string_view Version() const;
  std::string_view ReleaseDate() const;
};

static_assert(sizeof(FirmwareHeader) == 296);
static_assert(offsetof(FirmwareHeader, deviceName) == 0);
static_assert(offsetof(FirmwareHeader, version) == 17);
static_assert(offsetof(FirmwareHeader, releaseDate) == 22);
static_assert(offsetof(FirmwareHeader, reserved) == 33);
static_assert(offsetof(FirmwareHeader, imageSize) == 292);

inline constexpr std::size_t kFirmwareHeaderSize = sizeof(FirmwareHeader);
// No unit's flash comes near this; a larger announced size is a damaged or foreign file, and
// refusing it keeps a bad header from making us allocate gigabytes.
inline constexpr std::int32_t kMaxFirmwareImageSize = 64 * 1024 * 1024;
inline constexpr std::size_t kMaxFirmwareFileSize = kFirmwareHeaderSize + kMaxFirmwareImageSize;

// The image bytes, exactly imageSize of them (none when the header announces 0).
struct FirmwareImage {
  std::vector<std::uint8_t> bytes;

  std::int32_t Size() const { return static_cast<std::int32_t>(bytes.size()); }
  const std::uint8_t* Data() const { return bytes.data(); }
  bool Empty() const { return bytes.empty(); }
};

enum class FirmwareReadError {
  kNone,
  kNotFound,          // no such file
  kCannotOpen,        // exists but cannot be opened (access, a directory, ...)
  kReadFailed,        // an I/O error while reading
  kShortHeader,       // fewer than 296 bytes
  kUnterminatedText,  // a text without its zero byte inside its field
  kUnsendableText,    // a version or release date that cannot travel inside a command
  kNegativeSize,      // imageSize below 0
  kTooLarge,          // imageSize above kMaxFirmwareImageSize
  kTruncated,         // fewer image bytes than imageSize announces
};

struct FirmwareReadResult {
  FirmwareReadError error = FirmwareReadError::kNone;
  std::string reason;  // English; "File Not found" for kNotFound
  FirmwareHeader header{};
  FirmwareImage image;

  bool Ok() const { return error == FirmwareReadError::kNone; }
};

// The version and release date are written into the unit inside a command, "(SaveAV<2.03>)".
// A text is sendable when every character is printable ASCII and none of "()<>[]", which would
// end the value or the frame or start another command. Empty when it is; otherwise why not,
// naming the field and the first character that cannot go.
std::string UnsendableTextReason(std::string_view field, std::string_view text);

std::array<std::uint8_t, kFirmwareHeaderSize> EncodeFirmwareHeader(const FirmwareHeader& header);
// Only the header's own fields; no check of the texts (ParseFirmware does those).
FirmwareHeader DecodeFirmwareHeader(std::span<const std::uint8_t, kFirmwareHeaderSize> bytes);

// Reads header and image from a buffer (a downloaded file). Bytes after the image are ignored.
// Never reads outside the buffer.
FirmwareReadResult ParseFirmware(std::span<const std::uint8_t> bytes);
// The same from a file on disk. The file's size is checked before the image is allocated.
FirmwareReadResult ReadFirmwareFile(const std::filesystem::path& path);

// Builds a header with the given texts (zero-filled fields, reserved bytes zero). Empty when a
// text does not fit its field with its zero byte, the version or release date is not sendable,
// or the size is out of range; *reason says why. So no file is made that the reader refuses.
std::optional<FirmwareHeader> MakeFirmwareHeader(std::string_view deviceName,
                                                 std::string_view version,
                                                 std::string_view releaseDate,
                                                 std::size_t imageSize,
                                                 std::string* reason = nullptr);
// The header as given followed by the image (the header's imageSize is not adjusted).
std::vector<std::uint8_t> EncodeFirmwareFile(const FirmwareHeader& header,
                                             std::span<const std::uint8_t> image);
// Makes a .znf from its texts and image (imageSize = the image's length) and stores it whole
// or not at all. False with *reason on a text that does not fit or a write failure.
bool WriteFirmwareFile(const std::filesystem::path& path, std::string_view deviceName,
                       std::string_view version, std::string_view releaseDate,
                       std::span<const std::uint8_t> image, std::string* reason = nullptr);

}  // namespace cv
