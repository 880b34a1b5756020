/*
 * Converts between the 296-byte stored header and FirmwareHeader, writing the image size
 * little-endian by hand. It also checks a header and loads the image, either from a buffer or from
 * a file on disk. Both read paths decode the header, pass it through CheckHeader and confirm that
 * enough image bytes are present before copying them. The file path compares the file size before
 * allocating. The write path runs MakeFirmwareHeader, which applies the field-length,
 * sendable-text and size-limit rules that CheckHeader applies. EncodeFirmwareFile then joins
 * header and image, and the result is stored through WriteFileAtomically.
 */
#include "files/FirmwareFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "files/AtomicFile.h"
#include "files/RegularFile.h"

namespace cv {
namespace {

// This is 292, fixed by the header's static_assert.
constexpr std::size_t kImageSizeOffset = offsetof(FirmwareHeader, imageSize);

// Stops at the first zero byte or at the field's end. For example, a version field "2.03\0" gives
// "2.03", and five non-zero bytes give all five.
template <std::size_t N>
std::string_view FieldText(const char (&field)[N]) {
  const char* end = std::find(field, field + N, '\0');
  return {field, static_cast<std::size_t>(end - field)};
}

template <std::size_t N>
bool Terminated(const char (&field)[N]) {
  return std::find(field, field + N, '\0') != field + N;
}

// The whole field is zeroed first, so the unused bytes are zero and a refused text leaves the
// field empty. A text may use at most N-1 bytes; the 5-byte version field takes 4 characters.
template <std::size_t N>
bool FillField(char (&field)[N], std::string_view text) {
  std::memset(field, 0, N);
  // The zero byte must fit inside the field, and an embedded zero would silently cut the text.
  if (text.size() >= N || text.find('\0') != std::string_view::npos) {
    return false;
  }
  std::memcpy(field, text.data(), text.size());
  return true;
}

FirmwareReadResult Refuse(FirmwareReadError error, std::string reason) {
  FirmwareReadResult result;
  result.error = error;
  result.reason = std::move(reason);
  return result;
}

// Checks the decoded header; on success the result holds it and the image still has to be read.
FirmwareReadResult CheckHeader(const FirmwareHeader& header) {
  if (!Terminated(header.deviceName)) {
    return Refuse(FirmwareReadError::kUnterminatedText, "The device name has no end in its field");
  }
  if (!Terminated(header.version)) {
    return Refuse(FirmwareReadError::kUnterminatedText, "The version has no end in its field");
  }
  if (!Terminated(header.releaseDate)) {
    return Refuse(FirmwareReadError::kUnterminatedText,
                  "The release date has no end in its field");
  }
  // Refused rather than cleaned: a text changed on the way would make the unit report a version
  // or date that the file never named.
  for (const auto& [field, text] : {std::pair{"firmware version", header.Version()},
                                    std::pair{"release date", header.ReleaseDate()}}) {
    if (std::string reason = UnsendableTextReason(field, text); !reason.empty()) {
      return Refuse(FirmwareReadError::kUnsendableText, std::move(reason));
    }
  }
  // Callers cast the size to size_t after this check; a negative value would otherwise become an
  // enormous size.
  if (header.imageSize < 0) {
    return Refuse(FirmwareReadError::kNegativeSize,
                  "The header announces a negative image size (" +
                      std::to_string(header.imageSize) + ")");
  }
  if (header.imageSize > kMaxFirmwareImageSize) {
    return Refuse(FirmwareReadError::kTooLarge,
                  "The header announces " + std::to_string(header.imageSize) +
                      " image bytes, more than any unit takes");
  }
  FirmwareReadResult result;
  result.header = header;
  return result;
}

FirmwareReadResult Truncated(std::int32_t announced, std::size_t present) {
  return Refuse(FirmwareReadError::kTruncated,
                "The file holds " + std::to_string(present) + " of the " +
                    std::to_string(announced) + " image bytes its header announces");
}

FirmwareReadResult ShortHeader(std::size_t present) {
  return Refuse(FirmwareReadError::kShortHeader,
                "The file holds " + std::to_string(present) + " bytes, less than a header");
}

// Closes the descriptor on every return path of ReadFirmwareFile.
class FileCloser {
 public:
  explicit FileCloser(int fd) : m_fd(fd) {}
  ~FileCloser() { ::close(m_fd); }
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;

 private:
  int m_fd;
};

// Reads up to size bytes; returns how many were read, or -1 on an I/O error.
long long ReadUpTo(int fd, std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return -1;
    }
    if (n == 0) {
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long long>(done);
}

}  // namespace

std::string UnsendableTextReason(std::string_view field, std::string_view text) {
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // Printable means 0x20 through 0x7E. For example, "2.03" passes; "v<2>" stops at '<' and is
    // shown as '<'; a tab is shown as 0x09.
    const bool printable = c >= 0x20 && c < 0x7F;
    if (printable && std::strchr("()<>[]", ch) == nullptr) {
      continue;
    }
    char shown[16];
    if (printable) {
      std::snprintf(shown, sizeof shown, "'%c'", ch);
    } else {
      std::snprintf(shown, sizeof shown, "0x%02X", c);
    }
    return "The " + std::string(field) + " holds the character " + shown +
           ", which cannot be written into the unit (brackets of any kind and characters "
           "outside printable ASCII are not allowed)";
  }
  return {};
}

std::string_view FirmwareHeader::DeviceName() const { return FieldText(deviceName); }
std::string_view FirmwareHeader::Version() const { return FieldText(version); }
std::string_view FirmwareHeader::ReleaseDate() const { return FieldText(releaseDate); }

std::array<std::uint8_t, kFirmwareHeaderSize> EncodeFirmwareHeader(const FirmwareHeader& header) {
  std::array<std::uint8_t, kFirmwareHeaderSize> bytes{};
  // The byte counts are the field sizes from the struct: 17, 5, 11 and 259 at offsets 0, 17, 22
  // and 33. Texts are copied with their padding as stored.
  std::memcpy(bytes.data() + offsetof(FirmwareHeader, deviceName), header.deviceName, 17);
  std::memcpy(bytes.data() + offsetof(FirmwareHeader, version), header.version, 5);
  std::memcpy(bytes.data() + offsetof(FirmwareHeader, releaseDate), header.releaseDate, 11);
  std::memcpy(bytes.data() + offsetof(FirmwareHeader, reserved), header.reserved, 259);
  // Lowest byte first: an imageSize of 70000 (0x11170) gives the bytes 0x70, 0x11, 0x01 and 0x00
  // at offsets 292 to 295.
  const auto size = static_cast<std::uint32_t>(header.imageSize);
  for (int i = 0; i < 4; ++i) {
    bytes[kImageSizeOffset + i] = static_cast<std::uint8_t>(size >> (8 * i));
  }
  return bytes;
}

FirmwareHeader DecodeFirmwareHeader(std::span<const std::uint8_t, kFirmwareHeaderSize> bytes) {
  FirmwareHeader header{};
  std::memcpy(header.deviceName, bytes.data() + offsetof(FirmwareHeader, deviceName), 17);
  std::memcpy(header.version, bytes.data() + offsetof(FirmwareHeader, version), 5);
  std::memcpy(header.releaseDate, bytes.data() + offsetof(FirmwareHeader, releaseDate), 11);
  std::memcpy(header.reserved, bytes.data() + offsetof(FirmwareHeader, reserved), 259);
  std::uint32_t size = 0;
  for (int i = 0; i < 4; ++i) {
    size |= static_cast<std::uint32_t>(bytes[kImageSizeOffset + i]) << (8 * i);
  }
  // When the top stored byte is 0x80 or more, the size comes out negative here, and CheckHeader
  // refuses it.
  header.imageSize = static_cast<std::int32_t>(size);
  return header;
}

FirmwareReadResult ParseFirmware(std::span<const std::uint8_t> bytes) {
  // This length check comes before first<kFirmwareHeaderSize>(), which needs the buffer to hold a
  // whole header.
  if (bytes.size() < kFirmwareHeaderSize) {
    return ShortHeader(bytes.size());
  }
  FirmwareReadResult result =
      CheckHeader(DecodeFirmwareHeader(bytes.first<kFirmwareHeaderSize>()));
  if (!result.Ok()) {
    return result;
  }
  // CheckHeader has already ruled out a negative size, so this cast keeps the value.
  const auto imageSize = static_cast<std::size_t>(result.header.imageSize);
  const std::size_t present = bytes.size() - kFirmwareHeaderSize;
  if (present < imageSize) {
    return Truncated(result.header.imageSize, present);
  }
  // Takes exactly imageSize bytes; anything after the image is left out.
  const auto image = bytes.subspan(kFirmwareHeaderSize, imageSize);
  result.image.bytes.assign(image.begin(), image.end());
  return result;
}

FirmwareReadResult ReadFirmwareFile(const std::filesystem::path& path) {
  const OpenedFile opened = OpenRegularFile(path);
  switch (opened.error) {
    case OpenRegularError::kNone: break;
    // A missing file gets the fixed text "File Not found". Every other open failure passes on the
    // opener's own reason.
    case OpenRegularError::kNotFound: return Refuse(FirmwareReadError::kNotFound, "File Not found");
    default: return Refuse(FirmwareReadError::kCannotOpen, opened.reason);
  }
  const int fd = opened.fd;
  FileCloser closer(fd);

  std::array<std::uint8_t, kFirmwareHeaderSize> headerBytes{};
  // If the read fails, errno from that read is still set when the message below is built.
  const long long got = ReadUpTo(fd, headerBytes.data(), headerBytes.size());
  if (got < 0) {
    return Refuse(FirmwareReadError::kReadFailed,
                  "Cannot read " + path.string() + ": " + std::strerror(errno));
  }
  if (static_cast<std::size_t>(got) < kFirmwareHeaderSize) {
    return ShortHeader(static_cast<std::size_t>(got));
  }
  FirmwareReadResult result = CheckHeader(DecodeFirmwareHeader(headerBytes));
  if (!result.Ok()) {
    return result;
  }

  const auto imageSize = static_cast<std::size_t>(result.header.imageSize);
  const auto fileSize = static_cast<std::size_t>(opened.size);
  // Checked before allocating, so a lying header costs nothing.
  if (fileSize < kFirmwareHeaderSize + imageSize) {
    return Truncated(result.header.imageSize,
                     fileSize > kFirmwareHeaderSize ? fileSize - kFirmwareHeaderSize : 0);
  }
  result.image.bytes.resize(imageSize);
  const long long imageGot = ReadUpTo(fd, result.image.bytes.data(), imageSize);
  if (imageGot < 0) {
    return Refuse(FirmwareReadError::kReadFailed,
                  "Cannot read " + path.string() + ": " + std::strerror(errno));
  }
  // The file may have shrunk since it was opened.
  if (static_cast<std::size_t>(imageGot) < imageSize) {
    return Truncated(result.header.imageSize, static_cast<std::size_t>(imageGot));
  }
  return result;
}

std::optional<FirmwareHeader> MakeFirmwareHeader(std::string_view deviceName,
                                                 std::string_view version,
                                                 std::string_view releaseDate,
                                                 std::size_t imageSize, std::string* reason) {
  FirmwareHeader header{};
  auto refuse = [&](const char* why) -> std::optional<FirmwareHeader> {
    if (reason) {
      *reason = why;
    }
    return std::nullopt;
  };
  if (!FillField(header.deviceName, deviceName)) {
    // Each limit is the field size minus its zero byte: 17, 5 and 11 bytes give 16, 4 and 10
    // characters.
    return refuse("The device name must be at most 16 characters");
  }
  if (!FillField(header.version, version)) {
    return refuse("The version must be at most 4 characters");
  }
  if (!FillField(header.releaseDate, releaseDate)) {
    return refuse("The release date must be at most 10 characters");
  }
  // This is the same sendability check that CheckHeader applies, so a file made here reads back.
  for (const auto& [field, text] : {std::pair{"firmware version", version},
                                    std::pair{"release date", releaseDate}}) {
    if (std::string why = UnsendableTextReason(field, text); !why.empty()) {
      if (reason) {
        *reason = std::move(why);
      }
      return std::nullopt;
    }
  }
  // Only an upper bound is needed because a size_t cannot be negative. Below the limit, the int32
  // cast keeps the value.
  if (imageSize > static_cast<std::size_t>(kMaxFirmwareImageSize)) {
    return refuse("The image is larger than any unit takes");
  }
  header.imageSize = static_cast<std::int32_t>(imageSize);
  return header;
}

std::vector<std::uint8_t> EncodeFirmwareFile(const FirmwareHeader& header,
                                             std::span<const std::uint8_t> image) {
  const auto headerBytes = EncodeFirmwareHeader(header);
  std::vector<std::uint8_t> bytes(headerBytes.size() + image.size());
  std::copy(headerBytes.begin(), headerBytes.end(), bytes.begin());
  // The image starts right after the 296 header bytes.
  std::copy(image.begin(), image.end(), bytes.begin() + kFirmwareHeaderSize);
  return bytes;
}

bool WriteFirmwareFile(const std::filesystem::path& path, std::string_view deviceName,
                       std::string_view version, std::string_view releaseDate,
                       std::span<const std::uint8_t> image, std::string* reason) {
  // The header's size comes from the image's own length, so the written file's announced size
  // always matches the image length.
  const auto header = MakeFirmwareHeader(deviceName, version, releaseDate, image.size(), reason);
  if (!header) {
    return false;
  }
  return WriteFileAtomically(path, EncodeFirmwareFile(*header, image), reason);
}

}  // namespace cv
