#include "files/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace cv::test {
namespace {

constexpr auto kGuard = std::chrono::seconds(20);

int ListenLoopback(int* port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    throw std::runtime_error("socket");
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(fd, 8) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    throw std::runtime_error("bind/listen on loopback");
  }
  *port = ntohs(address.sin_port);
  return fd;
}

void SendAll(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) {
      return;  // the client went away; nothing to do for a test server
    }
    sent += static_cast<std::size_t>(n);
  }
}

}  // namespace

std::string HttpResponse(int status, const std::string& body, const std::string& contentType) {
  return "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Error") +
         "\r\nContent-Type: " + contentType + "\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

int UnusedLoopbackPort() {
  int port = 0;
  ::close(ListenLoopback(&port));
  return port;
}

CLoopbackHttpServer::CLoopbackHttpServer(Handler handler) : m_handler(std::move(handler)) {
  m_listen = ListenLoopback(&m_port);
  if (::pipe2(m_wake, O_CLOEXEC) != 0) {
    ::close(m_listen);
    throw std::runtime_error("pipe");
  }
  m_thread = std::thread([this] { Run(); });
}

CLoopbackHttpServer::~CLoopbackHttpServer() {
  const char stop = 1;
  [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &stop, 1);
  m_thread.join();
  ::close(m_listen);
  ::close(m_wake[0]);
  ::close(m_wake[1]);
}

std::vector<std::string> CLoopbackHttpServer::Paths() const {
  std::lock_guard lock(m_mutex);
  return m_paths;
}

bool CLoopbackHttpServer::WaitForRequests(std::size_t count) const {
  std::unique_lock lock(m_mutex);
  return m_arrived.wait_for(lock, kGuard, [&] { return m_paths.size() >= count; });
}

void CLoopbackHttpServer::Run() {
  for (;;) {
    pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      continue;
    }
    if (fds[1].revents != 0) {
      return;
    }
    const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (client >= 0) {
      Serve(client);
      ::close(client);
    }
  }
}

void CLoopbackHttpServer::Serve(int client) {
  std::string request;
  char chunk[1024];
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
    pollfd fds[2] = {{client, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 || fds[1].revents != 0) {
      return;
    }
    const ssize_t n = ::recv(client, chunk, sizeof(chunk), 0);
    if (n <= 0) {
      return;
    }
    request.append(chunk, static_cast<std::size_t>(n));
  }
  // "GET /path HTTP/1.1"
  const std::size_t start = request.find(' ');
  const std::size_t end = request.find(' ', start + 1);
  const std::string path =
      start == std::string::npos || end == std::string::npos
          ? std::string()
          : request.substr(start + 1, end - start - 1);

  const CannedReply reply = m_handler(path);
  {
    std::lock_guard lock(m_mutex);
    m_paths.push_back(path);
  }
  m_arrived.notify_all();
  SendAll(client, reply.bytes);
  if (reply.stall) {
    // Hold the connection until the client gives up or the server stops.
    for (;;) {
      pollfd fds[2] = {{client, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0 || fds[1].revents != 0) {
        return;
      }
      if (::recv(client, chunk, sizeof(chunk), 0) <= 0) {
        return;
      }
    }
  }
}

}  // namespace cv::test
