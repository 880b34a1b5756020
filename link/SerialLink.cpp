#include "link/SerialLink.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "link/SerialLineSettings.h"
#include "link/SerialReceive.h"
#include "link/ThreadName.h"
#include "msg/MessageBox.h"
#include "msg/Messages.h"

namespace cv {
namespace {

// Changes only what the unit's protocol needs (rate, 8N1, no XON/XOFF) plus raw mode, so that
// every byte passes unchanged in both directions. Handshake lines, HUPCL and CLOCAL stay as the
// driver reported them.
bool ApplyLineSettings(int fd, std::uint32_t baud) {
  termios current{};
  if (::tcgetattr(fd, &current) != 0) return false;
  termios wanted{};
  if (!BuildLineSettings(current, baud, wanted)) {
    errno = EINVAL;
    return false;
  }
  return ::tcsetattr(fd, TCSANOW, &wanted) == 0;
}

}  // namespace

CSerialLink::~CSerialLink() { Close(); }

void CSerialLink::SetOwner(IMessageLoop& loop, WindowId owner) {
  m_loop = &loop;
  m_owner = owner;
}

bool CSerialLink::FailOpen(int err) {
  m_lastErrno = err;
  m_lastError = ClassifyOpenErrno(err);
  if (m_lastError == SerialOpenError::None) m_lastError = SerialOpenError::Other;
  m_lastErrorText = m_portPath + ": " + SerialOpenErrorName(m_lastError) + " (" +
                    std::system_category().message(err) + ")";
  return false;
}

bool CSerialLink::Open(const std::string& path, std::uint32_t baud, std::uint16_t portId) {
  Close();
  // Whatever the last port's watcher queued and the owner did not drain belongs to that port:
  // a late answer must not reach the next port's conversation. No watcher runs now.
  m_QueueRead.Clear();
  m_bConnected.store(false);
  m_wPortId = portId;
  m_portPath = path;
  m_lastError = SerialOpenError::None;
  m_lastErrno = 0;
  m_lastErrorText.clear();

  m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (m_wakeFd < 0) return FailOpen(errno);

  m_hComm = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (m_hComm < 0) return FailOpen(errno);
  // The unit speaks to one program at a time; a second opener would steal its replies.
  if (::ioctl(m_hComm, TIOCEXCL) != 0) return FailOpen(errno);
  ::tcflush(m_hComm, TCIOFLUSH);
  if (!ApplyLineSettings(m_hComm, baud)) return FailOpen(errno);

  m_bConnected.store(true);
  try {
    m_watcher = std::thread(&CSerialLink::ThreadWatchComm, this);
    NameThread(m_watcher, "cv-serial-rx");
  } catch (const std::system_error& e) {
    m_bConnected.store(false);
    const int err = e.code().value();
    Close();
    return FailOpen(err);
  }
  return true;
}

void CSerialLink::Close() {
  m_bConnected.store(false);
  if (m_watcher.joinable()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t w = ::write(m_wakeFd, &one, sizeof one);
    m_watcher.join();
  }
  if (m_hComm >= 0) {
    ::tcflush(m_hComm, TCIOFLUSH);
    ::ioctl(m_hComm, TIOCNXCL);
    ::close(m_hComm);
    m_hComm = -1;
  }
  if (m_wakeFd >= 0) {
    ::close(m_wakeFd);
    m_wakeFd = -1;
  }
}

std::uint32_t CSerialLink::Write(const std::uint8_t* data, std::uint32_t length) {
  if (m_hComm < 0 || data == nullptr) return 0;
  std::uint32_t written = 0;
  while (written < length) {
    const ssize_t n = ::write(m_hComm, data + written, length - written);
    if (n > 0) {
      written += static_cast<std::uint32_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{m_hComm, POLLOUT, 0};
      const int r = ::poll(&p, 1, kWriteStallMs);
      if (r < 0 && errno == EINTR) continue;
      if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0) continue;
    }
    break;
  }
  return written;
}

std::uint32_t CSerialLink::ReadAvailable(std::uint8_t* buffer, std::uint32_t capacity) {
  for (;;) {
    const ssize_t n = ::read(m_hComm, buffer, capacity);
    if (n > 0) return static_cast<std::uint32_t>(n);
    if (n < 0 && errno == EINTR) continue;
    return 0;
  }
}

void CSerialLink::ThreadWatchComm() {
  while (m_bConnected.load()) {
    pollfd fds[2] = {{m_hComm, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      ShowMessageBox("Error while creating ThreadWatchComm, " + m_portPath);
      return;
    }
    if (fds[1].revents != 0 || !m_bConnected.load()) return;

    const short events = fds[0].revents;
    if (events & POLLIN) {
      // A read that did not fill the buffer took everything the driver held: asking once more
      // would only return nothing, a system call per event. Whatever arrives meanwhile wakes
      // the next wait at once.
      bool drained = false;
      ReceiveEvent(
          m_QueueRead,
          [this, &drained](std::uint8_t* buffer, std::uint32_t capacity) -> std::uint32_t {
            if (drained) return 0;
            const std::uint32_t n = ReadAvailable(buffer, capacity);
            drained = n < capacity;
            return n;
          },
          [this] {
            if (m_loop != nullptr) m_loop->Post(m_owner, UM_SERIAL_RX, m_wPortId, 0);
          });
    }
    // The device went away (unplugged, far end closed): nothing more will arrive, and waiting
    // again would return at once forever. The engine notices the silence and closes the link.
    if (events & (POLLERR | POLLHUP | POLLNVAL)) return;
  }
}

}  // namespace cv
