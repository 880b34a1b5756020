/*
 * Writes bytes to a new file beside the target. The file is named from the process id and a
 * per-process counter, then written in full, fsynced and closed, and only then renamed over the
 * target; the directory is fsynced last. Any failing step before the rename removes the temporary
 * file and returns false, with "what: strerror" in *reason when a reason pointer is given. A test
 * fault hook can fail the open, write, sync or rename step in place of the real call.
 */
#include "files/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace cv {
namespace {

// Always returns false, so each caller can return its result directly.
bool Fail(std::string* reason, const std::string& what, int err) {
  if (reason) {
    *reason = what + ": " + std::strerror(err);
  }
  return false;
}

// An empty std::function means no fault is injected.
bool Injected(const AtomicWriteFault& fault, AtomicWriteStep step) { return fault && fault(step); }

// Loops over partial writes and retries a write that EINTR interrupts. On any other error it
// returns false and leaves errno for the caller to read.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Makes the rename itself durable. A failure here is not reported: the new content is already
// in place and readable.
void SyncDirectory(const std::filesystem::path& dir) {
  // A bare file name has an empty parent path, which means the current directory.
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                         std::string* reason, const AtomicWriteFault& fault) {
  // The counter is shared by all calls in the process, so concurrent calls get different names;
  // the process id keeps separate processes apart.
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path dir = target.parent_path();

  std::filesystem::path temp;
  int fd = -1;
  // Only a name that already exists (EEXIST) leads to another try, with the next counter value.
  // For example, "a.cfg.tmp.812.0" may be followed by "a.cfg.tmp.812.1", for up to 16 names.
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temp = target;
    temp += ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
    if (Injected(fault, AtomicWriteStep::kOpen)) {
      return Fail(reason, "Cannot create " + temp.string(), ENOSPC);
    }
    // Mode 0666 lets the umask decide, as for any file the program creates.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) {
      return Fail(reason, "Cannot create " + temp.string(), errno);
    }
  }
  // All 16 names were already taken.
  if (fd < 0) {
    return Fail(reason, "Cannot create a temporary file beside " + target.string(), EEXIST);
  }

  // This is only for failures while the descriptor is still open; it closes the descriptor and
  // removes the temporary file.
  auto abandon = [&](const std::string& what, int err) {
    ::close(fd);
    ::unlink(temp.c_str());
    return Fail(reason, what, err);
  };

  if (Injected(fault, AtomicWriteStep::kWrite)) {
    // Half of the bytes are written, to copy what a disk that fills up midway leaves behind.
    WriteAll(fd, bytes.data(), bytes.size() / 2);
    return abandon("Cannot write " + temp.string(), ENOSPC);
  }
  if (!WriteAll(fd, bytes.data(), bytes.size())) {
    return abandon("Cannot write " + temp.string(), errno);
  }
  if (Injected(fault, AtomicWriteStep::kSync)) {
    return abandon("Cannot flush " + temp.string(), EIO);
  }
  // The data reaches the disk before the rename, so the target never names a file whose content is
  // unwritten.
  if (::fsync(fd) != 0) {
    return abandon("Cannot flush " + temp.string(), errno);
  }
  // The descriptor is gone after close even when close fails, so the code unlinks directly instead
  // of calling abandon, which would close it again.
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return Fail(reason, "Cannot write " + temp.string(), err);
  }
  // The temporary file sits in the target's directory, so this is a same-filesystem rename that
  // swaps the target in one step.
  const int renameErr = Injected(fault, AtomicWriteStep::kRename) ? EIO
                        : ::rename(temp.c_str(), target.c_str()) != 0 ? errno
                                                                       : 0;
  if (renameErr != 0) {
    ::unlink(temp.c_str());
    return Fail(reason, "Cannot replace " + target.string(), renameErr);
  }
  SyncDirectory(dir);
  return true;
}

}  // namespace cv
