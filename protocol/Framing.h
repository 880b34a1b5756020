#pragma once
// Command and reply framing: putting a command on the active link, and cutting the unit's byte
// stream into reply frames "(...)" (or the 28 raw bytes answering the clock query).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "link/Links.h"

namespace cv {

class CReplyCollector {
 public:
  static constexpr std::size_t kMaxContent = 82;  // the reply buffer is 83 bytes with its NUL
  static constexpr std::size_t kClockLength = 28;

  // Outside a frame, not complete. Done by SendCommand before every command.
  void Reset();
  // Length 0; the engine does this before the clock query (raw mode counts from here).
  void ClearLength() { m_length = 0; }

  // Feeds one received byte. Framed mode: "(" starts (or restarts) a frame, ")" ends it, other
  // bytes inside are kept, bytes outside are dropped; a frame longer than kMaxContent is dropped
  // whole. Raw mode: every byte is kept until 28 are in; later bytes are ignored.
  // Returns true when this byte completed a reply; its content is then Text()/Content(), valid
  // until the next byte is fed.
  bool CollectByte(std::uint8_t byte, bool rawClockMode);

  const char* Text() const { return m_buffer; }
  std::string_view Content() const { return {m_buffer, m_length}; }
  bool InFrame() const { return m_inFrame; }

 private:
  char m_buffer[kMaxContent + 1] = {};
  std::size_t m_length = 0;
  bool m_inFrame = false;
  bool m_overflow = false;
};

// Resets the collector, then writes the text over the link of the link type: one send on the
// TCP/IP socket for kLinkTcpIp, the serial link's Write otherwise. The result is not examined;
// a lost command shows up as a missing reply.
void SendCommand(std::string_view text, int linkType, ISerialLink& serial, ITcpLink& tcp,
                 CReplyCollector& collector);

}  // namespace cv
