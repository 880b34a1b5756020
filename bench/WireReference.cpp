/*
 * Sends a firmware image the plain way, as a measuring stick for the benchmarks. CLine opens
 * either a loopback TCP port or a raw serial device, and every step is a blocking write followed
 * by a read of the unit's echo or one-letter answer. RunReferenceTransfer opens the boot loader
 * with a fixed text, sends a short opening sequence, then sends the image as hex text in
 * fixed-size blocks. It stops at the first failure and puts the reason in *error.
 */
#include "bench/WireReference.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace cv::bench {
namespace {

// Image bytes are sent 16 at a time, each chunk as 32 hex characters; 16 chunks make a 256-byte
// block.
constexpr int kChunkBytes = 16;
constexpr int kChunksPerBlock = 16;
constexpr int kBlockBytes = kChunkBytes * kChunksPerBlock;
// How long Receive waits for any byte before giving up, in milliseconds.
constexpr int kSilenceMs = 5000;

class CLine {
 public:
  ~CLine() {
    if (m_fd >= 0) ::close(m_fd);
  }
  bool Open(const std::string& path, std::uint16_t tcpPort) {
    // A non-zero TCP port selects a connection to that port on the loopback address, and path is
    // then ignored.
    if (tcpPort != 0) {
      m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (m_fd < 0) return false;
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      addr.sin_port = htons(tcpPort);
      if (::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return false;
      int one = 1;
      ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      return true;
    }
    m_fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_fd < 0) return false;
    termios tio{};
    if (::tcgetattr(m_fd, &tio) != 0) return false;
    ::cfmakeraw(&tio);
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    return ::tcsetattr(m_fd, TCSANOW, &tio) == 0;
  }
  bool Send(const char* data, std::size_t n) {
    while (n > 0) {
      const ssize_t w = ::write(m_fd, data, n);
      // Retries after a signal; a zero or failed write ends the send, while a partial write
      // advances through the buffer.
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      data += w;
      n -= static_cast<std::size_t>(w);
    }
    return true;
  }
  // Reads exactly n bytes into out.
  bool Receive(char* out, std::size_t n) {
    while (n > 0) {
      pollfd p{m_fd, POLLIN, 0};
      // The timeout applies to each wait, so a slow but steady line never times out; five seconds
      // of silence does.
      const int r = ::poll(&p, 1, kSilenceMs);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      const ssize_t got = ::read(m_fd, out, n);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      out += got;
      n -= static_cast<std::size_t>(got);
    }
    return true;
  }
  // Sends text and expects it back unchanged.
  bool Exchange(const char* text, std::size_t n) {
    // Holds at most 64 bytes; the callers here send 2 or 32.
    char echo[64];
    return Send(text, n) && Receive(echo, n) && std::memcmp(echo, text, n) == 0;
  }
  // Sends a signal letter and expects "A".
  bool Signal(char letter) {
    char answer = 0;
    return Send(&letter, 1) && Receive(&answer, 1) && answer == 'A';
  }

 private:
  int m_fd = -1;
};

// Records why when error is non-null and returns false, so callers can return its result directly.
bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

}  // namespace

bool RunReferenceTransfer(const std::string& path, std::uint16_t tcpPort, const std::vector<std::uint8_t>& image,
                          std::string* error) {
  CLine line;
  // On failure the reason comes from the errno left by the failed socket, connect, open or termios
  // call.
  if (!line.Open(path, tcpPort)) return Fail(error, "cannot open " + path + ": " + std::strerror(errno));
  static constexpr char kDownload[] = "(DownFW)";
  static constexpr char kOkay[] = "(OKAY)";
  char reply[sizeof kOkay - 1];
  if (!line.Send(kDownload, sizeof kDownload - 1) || !line.Receive(reply, sizeof reply) ||
      std::memcmp(reply, kOkay, sizeof reply) != 0)
    return Fail(error, "the boot loader did not take (DownFW)");
  // The opening: signal S, the texts 01 and 00 echoed back, then signal O, each answered before
  // the next goes out.
  if (!line.Signal('S') || !line.Exchange("01", 2) || !line.Exchange("00", 2) || !line.Signal('O'))
    return Fail(error, "the transfer's opening failed");

  static constexpr char kHex[] = "0123456789ABCDEF";
  // Rounded up to whole blocks: a 600-byte image gives (600 + 255) / 256 = 3 blocks, with
  // positions 600 to 767 of the last block sent as zeros. An empty image gives no blocks, so
  // nothing follows the opening.
  const std::size_t blocks = (image.size() + kBlockBytes - 1) / kBlockBytes;
  for (std::size_t block = 0; block < blocks; ++block) {
    for (int chunk = 0; chunk < kChunksPerBlock; ++chunk) {
      char text[2 * kChunkBytes];
      for (int i = 0; i < kChunkBytes; ++i) {
        const std::size_t at = block * kBlockBytes + static_cast<std::size_t>(chunk * kChunkBytes + i);
        // Past the image's end, the block is padded with zero bytes.
        const std::uint8_t b = at < image.size() ? image[at] : 0;
        // High nibble first, as upper-case hex digits.
        text[2 * i] = kHex[b >> 4];
        text[2 * i + 1] = kHex[b & 0xF];
      }
      if (!line.Exchange(text, sizeof text)) return Fail(error, "wrong or missing echo");
    }
    // Each block is acknowledged after the letter F, and the last one after X.
    if (!line.Signal(block + 1 < blocks ? 'F' : 'X')) return Fail(error, "block not accepted");
  }
  return true;
}

}  // namespace cv::bench
