#pragma once
// A tiny HTTP server on 127.0.0.1 for fetch tests: one connection at a time, each answered with
// canned bytes chosen by the request path, optionally left hanging to play a stalled server.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace cv::test {

struct CannedReply {
  std::string bytes;   // sent as they are (status line, headers and body)
  bool stall = false;  // keep the connection open, sending nothing more, until the server stops
};

// A complete response with Content-Length and "Connection: close".
std::string HttpResponse(int status, const std::string& body,
                         const std::string& contentType = "application/octet-stream");

class CLoopbackHttpServer {
 public:
  using Handler = std::function<CannedReply(const std::string& path)>;

  explicit CLoopbackHttpServer(Handler handler);
  ~CLoopbackHttpServer();
  CLoopbackHttpServer(const CLoopbackHttpServer&) = delete;
  CLoopbackHttpServer& operator=(const CLoopbackHttpServer&) = delete;

  int Port() const { return m_port; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port); }

  std::vector<std::string> Paths() const;
  // Waits (guarded by a generous limit) until at least count requests have arrived.
  bool WaitForRequests(std::size_t count) const;

 private:
  void Run();
  void Serve(int client);

  Handler m_handler;
  int m_listen = -1;
  int m_wake[2] = {-1, -1};
  int m_port = 0;
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_arrived;
  std::vector<std::string> m_paths;
  std::thread m_thread;
};

// A port on 127.0.0.1 where nothing listens (bound, then released).
int UnusedLoopbackPort();

}  // namespace cv::test
