/*
 * Sends a command over the chosen link after resetting the reply collector. It also assembles the
 * unit's replies one byte at a time, either as parenthesised frames or as a fixed 28-byte clock
 * answer.
 */
#include "protocol/Framing.h"

#include "protocol/CommandTable.h"

namespace cv {

void CReplyCollector::Reset() {
  // m_length is left as it is; raw clock mode counts from it, so the engine clears it separately
  // with ClearLength.
  m_inFrame = false;
  m_overflow = false;
}

bool CReplyCollector::CollectByte(std::uint8_t byte, bool rawClockMode) {
  if (rawClockMode) {
    // Once 28 bytes are in, nothing more is stored and no second completion is reported.
    if (m_length >= kClockLength) return false;
    m_buffer[m_length++] = static_cast<char>(byte);
    if (m_length < kClockLength) return false;
    m_buffer[m_length] = '\0';
    return true;
  }
  if (!m_inFrame) {
    if (byte == '(') {
      m_inFrame = true;
      m_overflow = false;
      m_length = 0;
    }
    return false;
  }
  // A second "(" inside a frame discards what was collected and starts over.
  if (byte == '(') {
    m_overflow = false;
    m_length = 0;
    return false;
  }
  if (byte == ')') {
    m_inFrame = false;
    if (m_overflow) {
      m_length = 0;
      m_buffer[0] = '\0';
      return false;
    }
    m_buffer[m_length] = '\0';
    return true;
  }
  if (m_length < kMaxContent) {
    m_buffer[m_length++] = static_cast<char>(byte);
  } else {
    m_overflow = true;
  }
  return false;
}

void SendCommand(std::string_view text, int linkType, ISerialLink& serial, ITcpLink& tcp,
                 CReplyCollector& collector) {
  collector.Reset();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  if (linkType == kLinkTcpIp) {
    tcp.Send(bytes, text.size());
  } else {
    serial.Write(bytes, static_cast<std::uint32_t>(text.size()));
  }
}

}  // namespace cv
