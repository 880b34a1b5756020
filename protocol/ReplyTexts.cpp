/*
 * A ring of kSlots buffers: Keep copies each text, cut to kSlotSize - 1 characters and terminated,
 * into the next slot; Clear zeroes every slot and restarts at the first.
 */
#include "protocol/ReplyTexts.h"

#include <cstring>

namespace cv {

const char* CReplyTexts::Keep(std::string_view content) {
  auto& slot = m_slots[m_next];
  m_next = (m_next + 1) % kSlots;
  const std::size_t length = content.size() < kSlotSize - 1 ? content.size() : kSlotSize - 1;
  std::memcpy(slot.data(), content.data(), length);
  slot[length] = '\0';
  return slot.data();
}

void CReplyTexts::Clear() {
  for (auto& slot : m_slots) slot.fill('\0');
  m_next = 0;
}

}  // namespace cv
