#pragma once
// The serial link's 1024-byte receive ring m_QueueRead: single producer (the watcher thread),
// single consumer (the UI thread), no lock. One slot always stays free, so it holds 1023 bytes.
#include <atomic>
#include <cstdint>
#include <cstring>

namespace cv {

class CByteRing {
 public:
  static constexpr std::int32_t kSize = 1024;
  // Indexes wrap with a mask: a division per byte is measurable on the transfer's receive path.
  static_assert((kSize & (kSize - 1)) == 0, "kSize must be a power of two");
  static constexpr std::int32_t kMask = kSize - 1;

  // Count of queued bytes, 0..1023.
  std::int32_t Count() const {
    return (m_nQueueHead.load(std::memory_order_acquire) -
            m_nQueueTail.load(std::memory_order_acquire)) & kMask;
  }
  std::int32_t FreeSpace() const { return kSize - 1 - Count(); }

  // Producer side. Returns false (byte dropped) when the ring is full.
  bool Push(std::uint8_t byte) {
    const std::int32_t head = m_nQueueHead.load(std::memory_order_relaxed);
    const std::int32_t next = (head + 1) & kMask;
    if (next == m_nQueueTail.load(std::memory_order_acquire)) return false;
    m_QueueRead[head] = byte;
    m_nQueueHead.store(next, std::memory_order_release);
    return true;
  }

  // Producer side: appends all n bytes, or none when they do not fit. The consumer sees them
  // all at once (one release of the head), as if pushed one by one.
  bool PushAll(const std::uint8_t* data, std::int32_t n) {
    if (n <= 0) return n == 0;
    const std::int32_t head = m_nQueueHead.load(std::memory_order_relaxed);
    const std::int32_t tail = m_nQueueTail.load(std::memory_order_acquire);
    if (n > kSize - 1 - ((head - tail) & kMask)) return false;
    const std::int32_t first = n < kSize - head ? n : kSize - head;
    std::memcpy(m_QueueRead + head, data, static_cast<std::size_t>(first));
    std::memcpy(m_QueueRead, data + first, static_cast<std::size_t>(n - first));
    m_nQueueHead.store((head + n) & kMask, std::memory_order_release);
    return true;
  }

  // Consumer side: takes the count once, then that many bytes in order, handing each to fn.
  // Bytes that arrive meanwhile stay for the next drain. Returns the number taken.
  template <class Fn>
  std::int32_t Drain(Fn&& fn) {
    const std::int32_t count = Count();
    std::int32_t tail = m_nQueueTail.load(std::memory_order_relaxed);
    for (std::int32_t i = 0; i < count; ++i) {
      const std::uint8_t byte = m_QueueRead[tail];
      tail = (tail + 1) & kMask;
      m_nQueueTail.store(tail, std::memory_order_release);
      fn(byte);
    }
    return count;
  }

  // Consumer side: copies every queued byte to out (room for kSize - 1) and frees their space
  // with one release of the tail before the caller looks at them, so that a drain nested in the
  // caller's handling never sees them again. Returns the number taken.
  std::int32_t TakeAll(std::uint8_t* out) {
    const std::int32_t count = Count();
    const std::int32_t tail = m_nQueueTail.load(std::memory_order_relaxed);
    const std::int32_t first = count < kSize - tail ? count : kSize - tail;
    std::memcpy(out, m_QueueRead + tail, static_cast<std::size_t>(first));
    std::memcpy(out + first, m_QueueRead, static_cast<std::size_t>(count - first));
    m_nQueueTail.store((tail + count) & kMask, std::memory_order_release);
    return count;
  }

  // Bytes and both indexes to 0. Only while no watcher runs.
  void Clear() {
    for (auto& b : m_QueueRead) b = 0;
    m_nQueueHead.store(0, std::memory_order_relaxed);
    m_nQueueTail.store(0, std::memory_order_relaxed);
  }

  std::int32_t Head() const { return m_nQueueHead.load(std::memory_order_acquire); }
  std::int32_t Tail() const { return m_nQueueTail.load(std::memory_order_acquire); }

 private:
  std::uint8_t m_QueueRead[kSize] = {};
  std::atomic<std::int32_t> m_nQueueHead{0};
  std::atomic<std::int32_t> m_nQueueTail{0};
};

}  // namespace cv
