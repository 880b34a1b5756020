// The firmware file reader fed any bytes, as a buffer (a download) and as a file on disk.
//
// Checked: both readers give the same verdict; a file taken is exactly its header and the
// announced image (bytes after it ignored), with texts that end inside their fields and a
// version and release date that can be written into the unit; a refusal always says why.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "FuzzInput.h"
#include "files/FirmwareFetch.h"
#include "files/FirmwareFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace cv;
  const std::span<const std::uint8_t> bytes(data, size);
  const FirmwareReadResult parsed = ParseFirmware(bytes);

  if (parsed.Ok()) {
    CV_FUZZ_CHECK(size >= kFirmwareHeaderSize);
    CV_FUZZ_CHECK(parsed.reason.empty());
    const FirmwareHeader& h = parsed.header;
    CV_FUZZ_CHECK(h.imageSize >= 0 && h.imageSize <= kMaxFirmwareImageSize);
    CV_FUZZ_CHECK(parsed.image.Size() == h.imageSize);
    CV_FUZZ_CHECK(size >= kFirmwareHeaderSize + static_cast<std::size_t>(h.imageSize));
    CV_FUZZ_CHECK(std::equal(parsed.image.bytes.begin(), parsed.image.bytes.end(), data + kFirmwareHeaderSize));
    CV_FUZZ_CHECK(h.DeviceName().size() < sizeof h.deviceName);
    CV_FUZZ_CHECK(h.Version().size() < sizeof h.version);
    CV_FUZZ_CHECK(h.ReleaseDate().size() < sizeof h.releaseDate);
    CV_FUZZ_CHECK(UnsendableTextReason("version", h.Version()).empty());
    CV_FUZZ_CHECK(UnsendableTextReason("date", h.ReleaseDate()).empty());
    const auto again = EncodeFirmwareHeader(h);
    CV_FUZZ_CHECK(std::memcmp(again.data(), data, kFirmwareHeaderSize) == 0);
  } else {
    CV_FUZZ_CHECK(!parsed.reason.empty());
    CV_FUZZ_CHECK(parsed.image.Empty());
  }

  // A download of these bytes: taken only when the reader takes them, with an image.
  for (const FirmwareModel& model : kFirmwareModels) {
    const FirmwareDownload d = CheckDownloadedFirmware(bytes, model);
    if (d.Successful()) {
      CV_FUZZ_CHECK(parsed.Ok() && parsed.header.imageSize > 0);
      CV_FUZZ_CHECK(d.header.DeviceName() == model.deviceName);
      CV_FUZZ_CHECK(d.image.bytes == parsed.image.bytes);
      CV_FUZZ_CHECK(d.resultText == kDownloadSuccessful);
    } else {
      CV_FUZZ_CHECK(d.resultText == kDownloadFileNotFound);
      CV_FUZZ_CHECK(!d.detail.empty());
    }
  }

  // The same bytes as a file: an anonymous memory file, named through /proc.
  const int fd = ::memfd_create("cv-fuzz-znf", MFD_CLOEXEC);
  if (fd < 0) return 0;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (done == size) {
    const FirmwareReadResult read = ReadFirmwareFile("/proc/self/fd/" + std::to_string(fd));
    CV_FUZZ_CHECK(read.error == parsed.error);
    CV_FUZZ_CHECK(read.image.bytes == parsed.image.bytes);
    if (read.Ok()) CV_FUZZ_CHECK(std::memcmp(&read.header, &parsed.header, sizeof read.header) == 0);
  }
  ::close(fd);
  return 0;
}
