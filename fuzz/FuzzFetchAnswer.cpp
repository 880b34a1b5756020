// The firmware fetch fed any answer from the download server: status line, headers and body as
// raw bytes, served by a loopback server that the fetch reaches as its proxy (so a redirect to
// any address comes back to it and nothing leaves the machine).
//
// Input: one byte choosing the model, then the server's whole answer.
//
// Checked: every fetch ends (the target's time-outs and libFuzzer's hang guard); the result is
// one of the three result texts; a download is taken only with the model's name, a positive
// image size that the bytes hold, and texts that can be written into the unit; any other answer
// says why.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FuzzInput.h"
#include "files/FirmwareFetch.h"
#include "files/WebGrab.h"

namespace {

class CAnswerServer {
 public:
  CAnswerServer() {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int one = 1;
    ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_fd, 16) != 0) {
      std::abort();
    }
    socklen_t length = sizeof addr;
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &length);
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] { Serve(); });
  }
  ~CAnswerServer() {
    m_stop = true;
    ::shutdown(m_fd, SHUT_RDWR);
    m_thread.join();
    ::close(m_fd);
  }

  int Port() const { return m_port; }
  void SetAnswer(std::vector<std::uint8_t> answer) {
    std::lock_guard lock(m_mutex);
    m_answer = std::move(answer);
  }

 private:
  void Serve() {
    while (!m_stop) {
      pollfd p{m_fd, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      const int c = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      ReadRequest(c);
      std::vector<std::uint8_t> answer;
      {
        std::lock_guard lock(m_mutex);
        answer = m_answer;
      }
      std::size_t sent = 0;
      while (sent < answer.size()) {
        const ssize_t n = ::send(c, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      ::shutdown(c, SHUT_WR);
      ::close(c);
    }
  }

  // Up to the blank line that ends the request's headers, or a second of silence.
  static void ReadRequest(int c) {
    std::string request;
    char buffer[1024];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
      pollfd p{c, POLLIN, 0};
      if (::poll(&p, 1, 1000) <= 0) return;
      const ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      request.append(buffer, static_cast<std::size_t>(n));
    }
  }

  int m_fd = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
  std::mutex m_mutex;
  std::vector<std::uint8_t> m_answer;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace cv;
  static CAnswerServer server;
  cv::fuzz::CFuzzInput in(data, size);
  const FirmwareModel& model = kFirmwareModels[in.Byte() & 1];
  const auto answer = in.Rest();
  server.SetAnswer({answer.begin(), answer.end()});

  CWebGrab grab;
  grab.SetProxy("127.0.0.1", server.Port());
  grab.SetConnectTimeout(2000);
  grab.SetReceiveTimeout(2000);
  grab.SetTotalTimeout(10000);
  std::size_t statusTexts = 0;
  const FirmwareDownload d = FetchFirmware(grab, "http://cv-fuzz.invalid", model,
                                           [&](const std::string& text) {
                                             CV_FUZZ_CHECK(text.size() <= CWebGrabSession::kMaxStatusLength);
                                             ++statusTexts;
                                           });
  CV_FUZZ_CHECK(statusTexts > 0);
  switch (d.result) {
    case DownloadResult::kSuccessful:
      CV_FUZZ_CHECK(d.resultText == kDownloadSuccessful);
      CV_FUZZ_CHECK(d.header.DeviceName() == model.deviceName);
      CV_FUZZ_CHECK(d.header.imageSize > 0 && d.image.Size() == d.header.imageSize);
      CV_FUZZ_CHECK(UnsendableTextReason("version", d.header.Version()).empty());
      CV_FUZZ_CHECK(UnsendableTextReason("date", d.header.ReleaseDate()).empty());
      break;
    case DownloadResult::kFileNotFound:
      CV_FUZZ_CHECK(d.resultText == kDownloadFileNotFound);
      CV_FUZZ_CHECK(!d.detail.empty());
      CV_FUZZ_CHECK(d.image.Empty());
      break;
    case DownloadResult::kUnsuccessful:
      CV_FUZZ_CHECK(d.resultText == kDownloadUnsuccessful);
      CV_FUZZ_CHECK(!d.detail.empty());
      CV_FUZZ_CHECK(d.image.Empty());
      break;
  }
  return 0;
}
