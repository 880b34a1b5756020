/*
 * Scripted serial and TCP links that record what the engine sends and feed it the unit's bytes
 * through the message loop given by SetOwner. The serial fake pushes delivered bytes into its ring
 * and posts UM_SERIAL_RX with the port id from Open. The TCP fake splits delivered bytes into
 * chunks, posts one UM_TCP_RX per chunk, and TakeChunk hands them back in order. Until SetOwner
 * has run, Deliver does nothing and no connect result or close is posted.
 */
#include "support/FakeLinks.h"

#include <algorithm>
#include <cstring>

#include "msg/Messages.h"

namespace cv::test {

void CFakeSerialLink::SetOwner(IMessageLoop& loop, WindowId owner) {
  m_loop = &loop;
  m_owner = owner;
}

bool CFakeSerialLink::Open(const std::string& path, std::uint32_t baud, std::uint16_t portId) {
  openAttempts.push_back(path);
  // The ring is cleared on every Open attempt, even one that fails, so bytes left from before the
  // last Close are dropped here and not at Close.
  m_ring.Clear();
  if (!presentPorts.count(path)) return false;
  isOpen = true;
  openPath = path;
  openBaud = baud;
  m_portId = portId;
  return true;
}

void CFakeSerialLink::Close() {
  ++closeCount;
  isOpen = false;
}

std::uint32_t CFakeSerialLink::Write(const std::uint8_t* data, std::uint32_t length) {
  if (!isOpen) return 0;
  std::string text(reinterpret_cast<const char*>(data), length);
  writes.push_back(text);
  // The callback runs after recording, so a reply it delivers already finds this write in writes.
  if (onWrite) onWrite(text);
  return length;
}

void CFakeSerialLink::Deliver(const std::string& bytes) {
  if (!isOpen || !m_loop) return;
  for (char c : bytes) m_ring.Push(static_cast<std::uint8_t>(c));
  // One UM_SERIAL_RX per Deliver call whatever its length, even for an empty string; wParam
  // carries the port id given to Open.
  m_loop->Post(m_owner, UM_SERIAL_RX, m_portId, 0);
}

void CFakeTcpLink::SetOwner(IMessageLoop& loop, WindowId owner) {
  m_loop = &loop;
  m_owner = owner;
}

int CFakeTcpLink::Connect(const std::string& host, int port) {
  connects.emplace_back(host, port);
  // Whatever an earlier connection left is released first.
  m_receiving = false;
  m_open = false;
  m_connected = false;
  m_chunks.clear();
  // A counter of failures: with 2, the next two Connect calls return 0 and the third returns 1.
  if (failingConnects > 0) {
    --failingConnects;
    return 0;
  }
  m_open = true;
  return 1;
}

void CFakeTcpLink::FinishConnect(bool ok) {
  // A success reported while not open (after Close or a failed Connect) leaves the link
  // unconnected, yet the posted result still says 0.
  m_connected = ok && m_open;
  if (m_loop) m_loop->Post(m_owner, UM_TCP_CONNECT_RESULT, ok ? 0 : static_cast<WParam>(-1), 0);
}

void CFakeTcpLink::StartReceiving() { m_receiving = true; }

int CFakeTcpLink::Close() {
  // Returns -1 when neither receiving nor open, so a second Close is not counted.
  if (!m_receiving && !m_open) return -1;
  ++closeCount;
  m_receiving = m_open = m_connected = false;
  return 0;
}

void CFakeTcpLink::Send(const std::uint8_t* data, std::size_t length) {
  if (!m_open) return;
  std::string text(reinterpret_cast<const char*>(data), length);
  sends.push_back(text);
  // Sends are recorded whenever the link is open, but reach onSend only while connected, so after
  // PeerClose they are kept but go nowhere.
  if (m_connected && onSend) onSend(text);
}

void CFakeTcpLink::Deliver(const std::string& bytes) {
  if (!m_connected || !m_receiving || !m_loop) return;
  // Example: 600 bytes become chunks of 256, 256 and 88, each posted with its size as wParam.
  for (std::size_t at = 0; at < bytes.size(); at += 256) {
    m_chunks.push_back(bytes.substr(at, 256));
    m_loop->Post(m_owner, UM_TCP_RX, m_chunks.back().size(), 0);
  }
}

void CFakeTcpLink::PeerClose() {
  m_connected = false;
  if (m_loop) m_loop->Post(m_owner, UM_TCP_CLOSED, 0, 0);
}

std::size_t CFakeTcpLink::TakeChunk(std::uint8_t* dst) {
  if (m_chunks.empty()) return 0;
  const std::string chunk = std::move(m_chunks.front());
  m_chunks.pop_front();
  // dst must hold up to 256 bytes, the largest chunk Deliver makes; with no chunk left the result
  // is 0 and dst is untouched.
  std::memcpy(dst, chunk.data(), chunk.size());
  return chunk.size();
}

}  // namespace cv::test
