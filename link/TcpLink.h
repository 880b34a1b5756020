#pragma once
// The byte channel to a unit over TCP/IP, on POSIX sockets. A connect thread per attempt posts
// UM_TCP_CONNECT_RESULT (WM_USER+6); a receive thread per connection reads at most 256 bytes at
// a time, keeps each chunk until the frame takes it, and posts UM_TCP_RX (WM_USER+4, wParam =
// count) per chunk and one UM_TCP_CLOSED (WM_USER+5) when it ends.
#include <netinet/in.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "link/Links.h"

namespace cv {

class CTcpLink final : public ITcpLink {
 public:
  static constexpr std::size_t kReadSize = 256;
  // At most this many received bytes wait for the frame. When they are all there the receive
  // thread stops reading until TakeChunk makes room: TCP's own flow control then holds the
  // peer, so a unit streaming without end costs a bounded amount of memory and nothing already
  // received is dropped.
  static constexpr std::size_t kMaxQueuedBytes = 1024 * 1024;
  static constexpr std::size_t kMaxQueuedChunks = kMaxQueuedBytes / kReadSize;

  CTcpLink() = default;
  // Aborts whatever is still running and waits for both threads: nothing outlives the link.
  ~CTcpLink() override;
  CTcpLink(const CTcpLink&) = delete;
  CTcpLink& operator=(const CTcpLink&) = delete;

  void SetOwner(IMessageLoop& loop, WindowId owner) override;
  // A socket left from an earlier attempt or connection is released first (its threads end
  // before the new attempt starts), so there is never more than one of each thread.
  int Connect(const std::string& host, int port) override;
  // Starts the receive thread unless one is still running. A thread that has ended (its socket
  // failed or its peer closed) does not count, whatever the receiving flag says.
  void StartReceiving() override;
  // Aborts a pending connect and shuts the socket down so that a pending read returns, waits
  // for both threads, then closes the socket. The receive thread's final UM_TCP_CLOSED and an aborted attempt's
  // UM_TCP_CONNECT_RESULT -1 are posted before Close returns.
  int Close() override;
  void Send(const std::uint8_t* data, std::size_t length) override;

  bool IsReceiving() const override { return m_bReceiving.load(); }
  bool IsOpen() const override { return m_bOpen.load(); }
  void SetOpen() override { m_bOpen.store(true); }

  std::size_t TakeChunk(std::uint8_t* dst) override;

  int Port() const { return m_nPort; }
  // The peer of the last Connect, in network byte order as in the socket address.
  const sockaddr_in& Address() const { return m_addr; }
  std::string Where() const override;

 private:
  struct Chunk {
    std::array<std::uint8_t, kReadSize> bytes;
    std::size_t size;
  };

  void ThreadConnect(int socket, int wakeFd, sockaddr_in address);
  void ThreadReceive(int socket);
  // Ends both threads and closes the socket; returns the result of close, -1 when none.
  int ReleaseSocket();
  void PostToOwner(unsigned id, WParam wParam);

  int m_socket = -1;
  int m_connectWakeFd = -1;  // eventfd that aborts the attempt in progress
  std::atomic<bool> m_bReceiving{false};
  std::atomic<bool> m_bOpen{false};
  // Set before a receive thread starts and cleared by the thread as it ends. The receiving flag
  // cannot tell this: it stays set after the thread has ended until Close.
  std::atomic<bool> m_receiveRunning{false};
  int m_nPort = 0;
  sockaddr_in m_addr{};
  std::thread m_connectThread;
  std::thread m_receiveThread;

  std::mutex m_chunkMutex;
  std::condition_variable m_chunkTaken;  // room in m_chunks, or the receiver is to end
  bool m_stopReceiver = false;           // under m_chunkMutex
  std::deque<Chunk> m_chunks;

  IMessageLoop* m_loop = nullptr;
  WindowId m_owner = 0;
};

}  // namespace cv
