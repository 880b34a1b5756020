#pragma once
// The byte channel to a unit on a serial port (USB virtual port or RS-232), on termios.
// A watcher thread moves received bytes into the ring m_QueueRead and posts UM_SERIAL_RX
// (WM_USER+3, wParam = port id) to the owner window once per receive event.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "link/ByteRing.h"
#include "link/Links.h"
#include "link/SerialOpenError.h"

namespace cv {

class CSerialLink final : public ISerialLink {
 public:
  // A write that makes no progress for this long (flow control held off by the far end, a
  // wedged driver) gives up, so the user-interface thread cannot hang on a dead port.
  static constexpr int kWriteStallMs = 2000;

  CSerialLink() = default;
  ~CSerialLink() override;
  CSerialLink(const CSerialLink&) = delete;
  CSerialLink& operator=(const CSerialLink&) = delete;

  void SetOwner(IMessageLoop& loop, WindowId owner) override;
  // Closes whatever this link still holds first, so a forgotten Close cannot leak a watcher, and
  // empties the ring: bytes of the last port never reach the next port's owner.
  bool Open(const std::string& path, std::uint32_t baud, std::uint16_t portId) override;
  // Wakes the watcher and waits for it to end before the port is closed: once Close returns
  // nothing more is posted and the link may be destroyed.
  void Close() override;
  std::uint32_t Write(const std::uint8_t* data, std::uint32_t length) override;
  CByteRing& Queue() override { return m_QueueRead; }

  // Watcher side: whatever the driver holds now, up to capacity bytes; 0 when nothing waits
  // or on error.
  std::uint32_t ReadAvailable(std::uint8_t* buffer, std::uint32_t capacity);

  bool IsOpen() const { return m_hComm >= 0; }
  const std::string& PortPath() const { return m_portPath; }
  std::string Where() const override { return m_portPath; }

  // Why the last Open failed (None after a successful one), for diagnostics.
  SerialOpenError LastOpenError() const { return m_lastError; }
  int LastOpenErrno() const { return m_lastErrno; }
  // "<path>: <class> (<system text>)", empty after a successful Open.
  const std::string& LastOpenErrorText() const { return m_lastErrorText; }

 private:
  void ThreadWatchComm();
  bool FailOpen(int err);

  int m_hComm = -1;
  std::string m_portPath;
  std::atomic<bool> m_bConnected{false};
  int m_wakeFd = -1;  // eventfd that Close signals to end the watcher's wait
  std::thread m_watcher;
  std::uint16_t m_wPortId = 0;
  CByteRing m_QueueRead;

  IMessageLoop* m_loop = nullptr;
  WindowId m_owner = 0;

  SerialOpenError m_lastError = SerialOpenError::None;
  int m_lastErrno = 0;
  std::string m_lastErrorText;
};

}  // namespace cv
