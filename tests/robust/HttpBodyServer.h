/*
 * Binds to port 0 on loopback, so the kernel picks a free port, which getsockname reads back for
 * Url. The thread polls the listening socket in 50 ms steps, so it sees the destructor's stop flag
 * within that time, and it serves one connection at a time. It reads until the blank line that
 * ends the headers, or until 2 s of quiet or a closed peer, and it ignores what was asked. The
 * reply is rebuilt for every request.
 */
#pragma once
// A loopback HTTP server that answers every request with the same body (200, Content-Length,
// connection closed), on a thread of its own.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace cv::robust {

class CHttpBodyServer {
 public:
  explicit CHttpBodyServer(std::vector<std::uint8_t> body) : m_body(std::move(body)) {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(m_fd, 16);
    socklen_t length = sizeof addr;
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &length);
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] { Run(); });
  }
  ~CHttpBodyServer() {
    m_stop = true;
    m_thread.join();
    ::close(m_fd);
  }
  CHttpBodyServer(const CHttpBodyServer&) = delete;
  CHttpBodyServer& operator=(const CHttpBodyServer&) = delete;

  std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port); }

 private:
  void Run() {
    while (!m_stop) {
      pollfd p{m_fd, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int c = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      std::string request;
      char buffer[1024];
      // Only the headers are awaited; a request body is never read.
      while (request.find("\r\n\r\n") == std::string::npos) {
        pollfd q{c, POLLIN, 0};
        if (::poll(&q, 1, 2000) <= 0) break;
        const ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
      }
      std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                         std::to_string(m_body.size()) + "\r\nConnection: close\r\n\r\n";
      std::vector<std::uint8_t> all(head.begin(), head.end());
      all.insert(all.end(), m_body.begin(), m_body.end());
      std::size_t sent = 0;
      while (sent < all.size()) {
        // MSG_NOSIGNAL keeps a client that has already closed from raising SIGPIPE in the test
        // process.
        const ssize_t n = ::send(c, all.data() + sent, all.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      ::shutdown(c, SHUT_WR);
      ::close(c);
    }
  }

  std::vector<std::uint8_t> m_body;
  int m_fd = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

}  // namespace cv::robust
