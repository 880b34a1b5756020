#pragma once
// Opening a file the user named for reading, without hanging on it. A path may name a FIFO
// (open() blocks until a writer comes), a terminal or another device (a read may never end), a
// directory or a socket. The file is opened without blocking and anything but a regular file is
// refused before a single byte is read.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace cv {

enum class OpenRegularError { kNone, kNotFound, kCannotOpen, kNotRegular };

struct OpenedFile {
  int fd = -1;  // owned by the caller; -1 on failure
  OpenRegularError error = OpenRegularError::kNone;
  std::string reason;  // on failure: "PATH is a FIFO, not a regular file", "Cannot open PATH: ..."
  long long size = 0;  // the file's size when it was opened
};

OpenedFile OpenRegularFile(const std::filesystem::path& path);

// The whole of a regular file, or false with the reason. At most maxBytes are read; a longer
// file gives maxBytes + 1 bytes, so that the caller can refuse it without holding all of it.
bool ReadRegularFile(const std::filesystem::path& path, std::size_t maxBytes, std::vector<std::uint8_t>& bytes,
                     std::string& reason);

}  // namespace cv
