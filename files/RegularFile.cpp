/*
 * Opens a path read-only without blocking and accepts it only if the opened descriptor is a
 * regular file, reporting not found, cannot open or not regular with a text that names the path.
 * ReadRegularFile uses OpenRegularFile to load the file into a vector, capped one byte past a
 * limit so that an oversize file can be detected, and closes the descriptor on each way out.
 */
#include "files/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace cv {
namespace {

// Text for the kind of a non-regular file; a mode that matches none of the tests, a zero mode
// included, reads "not a file".
const char* KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a file";
}

}  // namespace

OpenedFile OpenRegularFile(const std::filesystem::path& path) {
  OpenedFile file;
  // O_NONBLOCK: a FIFO without a writer opens at once instead of waiting for one; O_NOCTTY: a
  // terminal named by mistake does not become the controlling terminal. Neither changes how a
  // regular file reads.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // Saved before stat runs, since stat may overwrite errno.
    const int err = errno;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {  // a socket: ENXIO
      file.error = OpenRegularError::kNotRegular;
      file.reason = path.string() + " is " + KindOf(info.st_mode) + ", not a regular file";
      return file;
    }
    file.error = err == ENOENT ? OpenRegularError::kNotFound : OpenRegularError::kCannotOpen;
    file.reason = "Cannot open " + path.string() + ": " + std::strerror(err);
    return file;
  }
  struct stat info {};
  // Checked on the descriptor, so the answer is about the object that was actually opened.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    file.error = OpenRegularError::kNotRegular;
    file.reason = path.string() + " is " + KindOf(info.st_mode) + ", not a regular file";
    return file;
  }
  file.fd = fd;
  file.size = static_cast<long long>(info.st_size);
  return file;
}

bool ReadRegularFile(const std::filesystem::path& path, std::size_t maxBytes, std::vector<std::uint8_t>& bytes,
                     std::string& reason) {
  const OpenedFile file = OpenRegularFile(path);
  if (file.fd < 0) {
    reason = file.reason;
    return false;
  }
  bytes.clear();
  std::uint8_t buffer[65536];
  // Stops once more than maxBytes are held: with maxBytes 10 and a 15-byte file, the first read
  // asks for 11 bytes and the loop ends holding 11.
  while (bytes.size() <= maxBytes) {
    const ssize_t n = ::read(file.fd, buffer, std::min(sizeof buffer, maxBytes + 1 - bytes.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      reason = "Cannot read " + path.string() + ": " + std::strerror(errno);
      ::close(file.fd);
      return false;
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  ::close(file.fd);
  return true;
}

}  // namespace cv
