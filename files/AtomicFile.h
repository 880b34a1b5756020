#pragma once
// Replacing a file whole or not at all: the bytes go to a new file beside the target, are
// flushed to the disk, and only then renamed over the target. A crash, a full disk or a failed
// write leaves the old file as it was.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

namespace cv {

enum class AtomicWriteStep { kOpen, kWrite, kSync, kRename };

// Test seam: returning true makes that step fail as a full disk would (kWrite fails after
// half of the bytes are written).
using AtomicWriteFault = std::function<bool(AtomicWriteStep)>;

// Safe to call from several threads at once (each call has its own temporary file).
bool WriteFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                         std::string* reason = nullptr, const AtomicWriteFault& fault = {});

}  // namespace cv
