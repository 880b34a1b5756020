#pragma once
// One receive event of the serial watcher, apart from the port so that the queue rules can be
// exercised without a device: read until the driver has nothing left, queue each chunk that
// fits, then tell the owner once, whether or not the event brought any bytes.
#include <cstdint>

#include "link/ByteRing.h"
#include "msg/MessageBox.h"

namespace cv {

inline constexpr const char* kQueueFullText = "m_QueueRead FULL!";

// Appends a chunk read from the port. A chunk that does not fit whole into the free space is
// dropped whole and reported, so the owner never sees a reply with a hole cut into it.
// Returns false when the chunk was dropped.
inline bool QueueChunk(CByteRing& ring, const std::uint8_t* data, std::uint32_t n) {
  if (n > static_cast<std::uint32_t>(ring.FreeSpace()) || !ring.PushAll(data, static_cast<std::int32_t>(n))) {
    ShowMessageBox(kQueueFullText);
    return false;
  }
  return true;
}

// read(buffer, capacity) returns the bytes now waiting (0 when none); announce() posts
// UM_SERIAL_RX. The buffer lives on the watcher's stack: no allocation on the receive path.
template <class ReadFn, class AnnounceFn>
void ReceiveEvent(CByteRing& ring, ReadFn&& read, AnnounceFn&& announce) {
  std::uint8_t chunk[CByteRing::kSize];
  for (;;) {
    const std::uint32_t n = read(chunk, static_cast<std::uint32_t>(sizeof chunk));
    if (n == 0) break;
    QueueChunk(ring, chunk, n);
  }
  announce();
}

}  // namespace cv
