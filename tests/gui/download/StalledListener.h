#pragma once
// A loopback TCP port whose connection attempts neither succeed nor fail: a listener with no
// room in its accept queue (backlog 0, one connection already waiting and never accepted), so
// the kernel drops further handshakes and a connect stays pending until it is aborted.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace cv::test {

class CStalledListener {
 public:
  CStalledListener() {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(m_listener, 0) != 0) {
      return;
    }
    socklen_t length = sizeof addr;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&addr), &length);
    m_port = ntohs(addr.sin_port);
    // The one connection the queue holds; it completes and is never accepted.
    m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_filler < 0 || ::connect(m_filler, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) m_port = 0;
  }
  ~CStalledListener() {
    if (m_filler >= 0) ::close(m_filler);
    if (m_listener >= 0) ::close(m_listener);
  }
  CStalledListener(const CStalledListener&) = delete;
  CStalledListener& operator=(const CStalledListener&) = delete;

  // 0 when the listener could not be made.
  std::uint16_t Port() const { return m_port; }

 private:
  int m_listener = -1;
  int m_filler = -1;
  std::uint16_t m_port = 0;
};

}  // namespace cv::test
