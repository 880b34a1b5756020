#include "link/TcpLink.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "link/ThreadName.h"
#include "msg/MessageBox.h"
#include "msg/Messages.h"

namespace cv {

CTcpLink::~CTcpLink() {
  m_bReceiving.store(false);
  m_bOpen.store(false);
  ReleaseSocket();
}

void CTcpLink::SetOwner(IMessageLoop& loop, WindowId owner) {
  m_loop = &loop;
  m_owner = owner;
}

void CTcpLink::PostToOwner(unsigned id, WParam wParam) {
  if (m_loop != nullptr) m_loop->Post(m_owner, id, wParam, 0);
}

int CTcpLink::ReleaseSocket() {
  // The threads are woken without closing the descriptor, which stays ours until they are gone
  // and so cannot be reused under them: the wake-up ends a pending attempt (however early it is
  // in its connect), shutdown makes a blocked read return.
  if (m_connectWakeFd >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t w = ::write(m_connectWakeFd, &one, sizeof one);
  }
  if (m_socket >= 0) ::shutdown(m_socket, SHUT_RDWR);
  {
    std::lock_guard lock(m_chunkMutex);
    m_stopReceiver = true;  // a receiver waiting for room ends too
  }
  m_chunkTaken.notify_all();
  if (m_connectThread.joinable()) m_connectThread.join();
  if (m_receiveThread.joinable()) m_receiveThread.join();
  if (m_connectWakeFd >= 0) {
    ::close(m_connectWakeFd);
    m_connectWakeFd = -1;
  }
  int result = -1;
  if (m_socket >= 0) {
    result = ::close(m_socket);
    m_socket = -1;
  }
  return result;
}

int CTcpLink::Connect(const std::string& host, int port) {
  m_bReceiving.store(false);
  m_bOpen.store(false);
  ReleaseSocket();
  {
    std::lock_guard lock(m_chunkMutex);
    m_chunks.clear();  // bytes of an earlier connection are not this one's
  }
  m_nPort = port;

  in_addr address{};
  if (!host.empty() && std::isdigit(static_cast<unsigned char>(host[0]))) {
    if (::inet_pton(AF_INET, host.c_str(), &address) != 1 || address.s_addr == INADDR_NONE) {
      ShowMessageBox("Error: Invalid Host IP");
      address.s_addr = INADDR_NONE;
    }
  } else {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
      ShowMessageBox("Error: Invalid Host Address");
      return 0;
    }
    address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    ::freeaddrinfo(found);
  }

  m_addr = sockaddr_in{};
  m_addr.sin_family = AF_INET;
  m_addr.sin_port = htons(static_cast<std::uint16_t>(port));
  m_addr.sin_addr = address;

  // The attempt runs non-blocking so that Close can abort it at any moment; the connect thread
  // makes the socket blocking again before it reports the outcome.
  m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
  if (m_socket < 0) return 0;
  m_connectWakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (m_connectWakeFd < 0) {
    ReleaseSocket();
    return 0;
  }
  m_bOpen.store(true);
  try {
    m_connectThread =
        std::thread(&CTcpLink::ThreadConnect, this, m_socket, m_connectWakeFd, m_addr);
    NameThread(m_connectThread, "cv-tcp-connect");
  } catch (const std::system_error&) {
    m_bReceiving.store(false);
    m_bOpen.store(false);
    ReleaseSocket();
    return 0;
  }
  return 1;
}

namespace {

// 0 when connected, -1 when refused, unreachable or aborted through wakeFd. No time limit of
// its own: an attempt lasts as long as the system's.
int ConnectAbortable(int socket, int wakeFd, const sockaddr_in& address) {
  if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return 0;
  if (errno != EINPROGRESS) return -1;
  for (;;) {
    pollfd fds[2] = {{socket, POLLOUT, 0}, {wakeFd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (fds[1].revents != 0) return -1;
    if (fds[0].revents != 0) break;
  }
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) return -1;
  return 0;
}

}  // namespace

void CTcpLink::ThreadConnect(int socket, int wakeFd, sockaddr_in address) {
  int result = ConnectAbortable(socket, wakeFd, address);
  const int flags = ::fcntl(socket, F_GETFL);
  if (flags < 0 || ::fcntl(socket, F_SETFL, flags & ~O_NONBLOCK) != 0) result = -1;
  PostToOwner(UM_TCP_CONNECT_RESULT, result == 0 ? 0 : static_cast<WParam>(-1));
}

void CTcpLink::StartReceiving() {
  // One receive thread per connection: a second call while it runs changes nothing. The guard is
  // the thread itself, not the receiving flag: a connect result that was already queued when
  // its attempt was closed and a new one started reaches us as a success for the new, still
  // connecting socket; the thread it starts fails its first read and ends with the flag still
  // set, and the new attempt's own success must then start a thread of its own.
  if (m_socket < 0 || m_receiveRunning.load()) return;
  // A receive thread that has ended is collected before the next one starts.
  if (m_receiveThread.joinable()) m_receiveThread.join();
  m_bReceiving.store(true);
  m_receiveRunning.store(true);
  {
    std::lock_guard lock(m_chunkMutex);
    m_stopReceiver = false;
  }
  try {
    m_receiveThread = std::thread(&CTcpLink::ThreadReceive, this, m_socket);
    NameThread(m_receiveThread, "cv-tcp-rx");
  } catch (const std::system_error&) {
    m_receiveRunning.store(false);
    m_bReceiving.store(false);
    m_bOpen.store(false);
    ReleaseSocket();
  }
}

void CTcpLink::ThreadReceive(int socket) {
  while (m_bReceiving.load()) {
    {
      std::unique_lock lock(m_chunkMutex);
      m_chunkTaken.wait(lock, [this] { return m_chunks.size() < kMaxQueuedChunks || m_stopReceiver; });
      if (m_stopReceiver) break;
    }
    Chunk chunk;
    const ssize_t n = ::recv(socket, chunk.bytes.data(), kReadSize, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    chunk.size = static_cast<std::size_t>(n);
    {
      std::lock_guard lock(m_chunkMutex);
      m_chunks.push_back(chunk);
    }
    PostToOwner(UM_TCP_RX, chunk.size);
  }
  // Exactly one end-of-connection notice per receive thread, however the loop ended.
  PostToOwner(UM_TCP_CLOSED, 0);
  m_receiveRunning.store(false);
}

int CTcpLink::Close() {
  if (!m_bReceiving.load() && !m_bOpen.load()) return -1;
  m_bReceiving.store(false);
  m_bOpen.store(false);
  return ReleaseSocket();
}

void CTcpLink::Send(const std::uint8_t* data, std::size_t length) {
  if (m_socket < 0 || data == nullptr) return;
  // MSG_NOSIGNAL: a unit that has gone away must not end the program with SIGPIPE.
  [[maybe_unused]] const ssize_t sent = ::send(m_socket, data, length, MSG_NOSIGNAL);
}

std::size_t CTcpLink::TakeChunk(std::uint8_t* dst) {
  std::size_t size = 0;
  {
    std::lock_guard lock(m_chunkMutex);
    if (m_chunks.empty()) return 0;
    const Chunk& chunk = m_chunks.front();
    std::memcpy(dst, chunk.bytes.data(), chunk.size);
    size = chunk.size;
    m_chunks.pop_front();
  }
  m_chunkTaken.notify_one();
  return size;
}

}  // namespace cv

namespace cv {

std::string CTcpLink::Where() const {
  if (m_addr.sin_family != AF_INET) return {};
  char text[INET_ADDRSTRLEN] = {};
  if (::inet_ntop(AF_INET, &m_addr.sin_addr, text, sizeof text) == nullptr) return {};
  return std::string(text) + ":" + std::to_string(ntohs(m_addr.sin_port));
}

}  // namespace cv
