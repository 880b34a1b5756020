#pragma once
// The unit's end of a TCP connection on the loopback interface, played by the test.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

namespace cv::robust {

class CLoopbackListener {
 public:
  // A backlog of 0 holds one connection that has not been accepted; further attempts get no
  // answer (their SYN is dropped) and stay connecting until room is made.
  explicit CLoopbackListener(int backlog = 4) {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_ok = ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
           ::listen(m_fd, backlog) == 0;
    socklen_t length = sizeof addr;
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &length);
    m_port = ntohs(addr.sin_port);
  }
  ~CLoopbackListener() {
    for (int fd : m_peers) ::close(fd);
    ::close(m_fd);
  }
  CLoopbackListener(const CLoopbackListener&) = delete;
  CLoopbackListener& operator=(const CLoopbackListener&) = delete;

  bool Ok() const { return m_ok; }
  int Port() const { return m_port; }

  // The oldest waiting connection, or -1 when none comes within guardMs.
  int Accept(int guardMs) {
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, guardMs) != 1) return -1;
    const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) m_peers.push_back(fd);
    return fd;
  }

  // A connection of the test's own, left waiting in the backlog.
  int Dial() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(m_port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(fd);
      return -1;
    }
    m_peers.push_back(fd);
    return fd;
  }

 private:
  int m_fd = -1;
  int m_port = 0;
  bool m_ok = false;
  std::vector<int> m_peers;
};

inline bool SendText(int fd, std::string_view text) {
  return ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

}  // namespace cv::robust
