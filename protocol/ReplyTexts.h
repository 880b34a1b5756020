#pragma once
// The reply texts an engine hands to its pages. Every completed reply frame is copied into a slot
// of its own, so that a page handling its notification after the next frame has already been
// collected (two replies in one receive chunk, a late reply arriving with the next one) still
// reads the text of its own frame.
//
// Slots are reused in turn. A notification is delivered after at most the receive messages that
// were queued before it, and the unit answers one command at a time, so the few frames that can
// be collected in between are far fewer than kSlots.
#include <array>
#include <cstddef>
#include <string_view>

#include "protocol/Framing.h"

namespace cv {

class CReplyTexts {
 public:
  static constexpr std::size_t kSlots = 16;
  static constexpr std::size_t kSlotSize = CReplyCollector::kMaxContent + 1;

  // Copies the content (at most kSlotSize - 1 characters) into the next slot and returns it,
  // terminated. The text stays unchanged until kSlots further texts have been kept.
  const char* Keep(std::string_view content);

  // Empties every slot.
  void Clear();

 private:
  std::array<std::array<char, kSlotSize>, kSlots> m_slots{};
  std::size_t m_next = 0;
};

}  // namespace cv
