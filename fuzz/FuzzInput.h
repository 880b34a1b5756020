#pragma once
// Reads a fuzz input as a sequence of small decisions and byte runs; past its end every read
// gives 0 or nothing, so a target never reads outside the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

namespace cv::fuzz {

class CFuzzInput {
 public:
  CFuzzInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

  bool Empty() const { return m_at >= m_size; }
  std::size_t Left() const { return m_size - m_at; }

  std::uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
  std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() | (Byte() << 8)); }

  // Up to n bytes, fewer at the end of the input.
  std::span<const std::uint8_t> Bytes(std::size_t n) {
    if (n > Left()) n = Left();
    std::span<const std::uint8_t> out(m_data + m_at, n);
    m_at += n;
    return out;
  }
  std::span<const std::uint8_t> Rest() { return Bytes(Left()); }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_at = 0;
};

// An invariant that does not hold is a finding: print it and abort, so libFuzzer keeps the input.
[[noreturn]] inline void Broken(const char* what, const char* file, int line) {
  std::fprintf(stderr, "invariant broken at %s:%d: %s\n", file, line, what);
  std::abort();
}

}  // namespace cv::fuzz

#define CV_FUZZ_CHECK(cond) \
  do {                      \
    if (!(cond)) ::cv::fuzz::Broken(#cond, __FILE__, __LINE__); \
  } while (false)
