#pragma once
// What an engine needs of its two byte channels. CSerialLink and CTcpLink implement these on
// termios and POSIX sockets; tests put scripted links in their place.
#include <cstddef>
#include <cstdint>
#include <string>

#include "link/ByteRing.h"
#include "msg/Message.h"

namespace cv {

class ISerialLink {
 public:
  virtual ~ISerialLink() = default;

  // Where UM_SERIAL_RX (WM_USER+3, wParam = port id) is posted. Set before Open.
  virtual void SetOwner(IMessageLoop& loop, WindowId owner) = 0;

  // Opens and configures the port (8N1, no XON/XOFF, other settings untouched), purges both
  // directions, empties the receive ring and starts the watcher. False on any failure, with no
  // message box; Close must then be called before the next Open.
  virtual bool Open(const std::string& path, std::uint32_t baud, std::uint16_t portId) = 0;
  // Stops the watcher and closes the port; safe after a failed Open and when closed. Bytes the
  // watcher had queued stay in the ring (a notice for them may still be on its way) until the
  // next Open.
  virtual void Close() = 0;
  // Writes all bytes; returns the count written, 0 on error. UI thread only.
  virtual std::uint32_t Write(const std::uint8_t* data, std::uint32_t length) = 0;

  // The receive ring m_QueueRead; the owner drains it on UM_SERIAL_RX.
  virtual CByteRing& Queue() = 0;

  // The path of the last Open, for telling the user where the unit is; empty when unknown.
  virtual std::string Where() const { return {}; }
};

class ITcpLink {
 public:
  virtual ~ITcpLink() = default;

  // Where UM_TCP_RX, UM_TCP_CLOSED and UM_TCP_CONNECT_RESULT are posted.
  virtual void SetOwner(IMessageLoop& loop, WindowId owner) = 0;

  // 1 when the attempt has started (outcome later as UM_TCP_CONNECT_RESULT), 0 when not.
  virtual int Connect(const std::string& host, int port) = 0;
  // Starts the receive thread on a connected socket.
  virtual void StartReceiving() = 0;
  // -1 when neither flag is set; otherwise clears both and returns the result of closing.
  // Chunks already announced stay for TakeChunk until the next Connect.
  virtual int Close() = 0;
  // One send of the whole text, no flags; the result is not examined by the engines.
  virtual void Send(const std::uint8_t* data, std::size_t length) = 0;

  virtual bool IsReceiving() const = 0;
  virtual bool IsOpen() const = 0;
  // The frame marks the link open after a successful attempt.
  virtual void SetOpen() = 0;

  // Copies the oldest chunk announced by UM_TCP_RX (one chunk per message, in order) into dst,
  // which holds at least 256 bytes, and returns its length; 0 when no chunk is waiting.
  virtual std::size_t TakeChunk(std::uint8_t* dst) = 0;

  // "address:port" of the last Connect, for telling the user where the unit is; empty when
  // unknown.
  virtual std::string Where() const { return {}; }
};

}  // namespace cv
