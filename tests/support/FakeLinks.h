#pragma once
// Scripted stand-ins for the two links, for engine tests on the virtual clock. They record what
// the engine writes and let a test (or a ScriptedUnit) deliver the unit's bytes the way the real
// links do: into the ring plus UM_SERIAL_RX, or as a chunk plus UM_TCP_RX. They are no kinder
// than the real links: bytes are carried only while the real link would carry them, what was
// received stays until the real link would drop it, and a connection attempt can fail.
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "link/Links.h"

namespace cv::test {

class CFakeSerialLink final : public ISerialLink {
 public:
  void SetOwner(IMessageLoop& loop, WindowId owner) override;
  bool Open(const std::string& path, std::uint32_t baud, std::uint16_t portId) override;
  void Close() override;
  std::uint32_t Write(const std::uint8_t* data, std::uint32_t length) override;
  CByteRing& Queue() override { return m_ring; }
  std::string Where() const override { return openPath; }

  // Paths that exist; Open on any other fails.
  std::set<std::string> presentPorts;
  // Called with every Write, after it is recorded.
  std::function<void(const std::string&)> onWrite;

  // Queues bytes from the unit and posts UM_SERIAL_RX, as the watcher does. Ignored when closed.
  // What is queued and not yet drained stays in the ring across Close, until the next Open.
  void Deliver(const std::string& bytes);

  bool isOpen = false;
  std::string openPath;
  std::uint32_t openBaud = 0;
  std::vector<std::string> openAttempts;  // every path Open was called with
  std::vector<std::string> writes;         // every Write, in order
  int closeCount = 0;

 private:
  CByteRing m_ring;
  IMessageLoop* m_loop = nullptr;
  WindowId m_owner = 0;
  std::uint16_t m_portId = 0;
};

class CFakeTcpLink final : public ITcpLink {
 public:
  void SetOwner(IMessageLoop& loop, WindowId owner) override;
  int Connect(const std::string& host, int port) override;
  void StartReceiving() override;
  int Close() override;
  void Send(const std::uint8_t* data, std::size_t length) override;
  bool IsReceiving() const override { return m_receiving; }
  bool IsOpen() const override { return m_open; }
  void SetOpen() override { m_open = true; }
  std::size_t TakeChunk(std::uint8_t* dst) override;
  std::string Where() const override {
    return connects.empty() ? std::string() : connects.back().first + ":" + std::to_string(connects.back().second);
  }

  // Ends the pending attempt: posts UM_TCP_CONNECT_RESULT with 0 (ok) or -1.
  void FinishConnect(bool ok);
  // Unit bytes, split into chunks of at most 256, each announced by UM_TCP_RX. Carried only
  // while connected and receiving.
  void Deliver(const std::string& bytes);
  // The unit closes the connection: one UM_TCP_CLOSED, and from then on nothing is carried
  // either way, although both flags stay set until Close, as on the real link.
  void PeerClose();

  // Called with every Send that reaches the unit (connected, and the peer has not closed).
  std::function<void(const std::string&)> onSend;
  std::vector<std::string> sends;  // every Send while the link was open, reached or not
  std::vector<std::pair<std::string, int>> connects;
  int closeCount = 0;
  // How many of the next Connect calls fail at once (return 0, no socket), as the real one does
  // when no socket can be made or the host name is unknown.
  int failingConnects = 0;

 private:
  IMessageLoop* m_loop = nullptr;
  WindowId m_owner = 0;
  bool m_receiving = false;
  bool m_open = false;
  bool m_connected = false;  // the attempt succeeded and the peer has not closed
  std::deque<std::string> m_chunks;
};

}  // namespace cv::test
