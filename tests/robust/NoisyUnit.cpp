/*
 * Puts a simulated unit behind a pseudo-terminal or a loopback TCP listener and serves it from its
 * own thread, mixing '?' noise bytes into the line. Where gives the tool the arguments that point
 * it at this end. Serve feeds whatever arrives to the unit and writes the unit's answer back with
 * a blocking write, so answers arrive whole, while noise goes out non-blocking and may be partly
 * dropped. Noise runs either from the start or only while the unit's transfer is active, as a
 * 4096-byte flood on each pass or one byte every 50 ms.
 */
#include "NoisyUnit.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace cv::robust {

CNoisyUnit::CNoisyUnit(CSimUnit unit, Transport transport, Noise noise, From from)
    : m_unit(std::move(unit)), m_transport(transport), m_noise(noise), m_from(from) {
  if (transport == Transport::kPty) {
    char name[256];
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) == 0) {
      m_path = name;
      ::fcntl(m_master, F_SETFL, O_NONBLOCK);
    }
  } else {
    // A backlog of 1, since only the tool connects.
    m_listener = std::make_unique<CLoopbackListener>(1);
  }
  m_thread = std::thread([this] { Serve(); });
}

CNoisyUnit::~CNoisyUnit() {
  m_stop = true;
  m_thread.join();
  if (m_master >= 0) ::close(m_master);
  if (m_slave >= 0) ::close(m_slave);
}

std::vector<std::string> CNoisyUnit::Where() const {
  if (m_transport == Transport::kPty) return {"--port", m_path};
  return {"--tcp", "127.0.0.1:" + std::to_string(m_listener->Port())};
}

void CNoisyUnit::Serve() {
  int fd = m_master;
  while (!m_stop && fd < 0) {  // TCP: the tool's connection
    fd = m_listener->Accept(50);
    if (fd >= 0) ::fcntl(fd, F_SETFL, O_NONBLOCK);
  }
  const std::string flood(4096, '?');
  auto lastNoise = std::chrono::steady_clock::now();
  while (!m_stop) {
    char in[512];
    const ssize_t n = ::read(fd, in, sizeof in);
    // A pty read of 0 does not end the loop; only TCP treats it as the peer leaving.
    if (n == 0 && m_transport == Transport::kTcp) break;  // the tool has gone
    std::string answer = n > 0 ? m_unit.Feed(std::string_view(in, static_cast<std::size_t>(n))) : "";
    if (!answer.empty()) {
      // The unit's own answers are never dropped; noise may be.
      ::fcntl(fd, F_SETFL, 0);
      [[maybe_unused]] const ssize_t w = ::write(fd, answer.data(), answer.size());
      ::fcntl(fd, F_SETFL, O_NONBLOCK);
    }
    const bool noisy = m_from == From::kStart || m_unit.TransferActive();
    const auto now = std::chrono::steady_clock::now();
    if (noisy && m_noise == Noise::kFlood) {
      const ssize_t w = ::write(fd, flood.data(), flood.size());
      if (w > 0) m_noiseSent += w;
    } else if (noisy && now - lastNoise > std::chrono::milliseconds(50)) {
      if (::write(fd, "?", 1) == 1) ++m_noiseSent;
      lastNoise = now;
    }
    if (n <= 0) {
      // When nothing was read, the loop waits up to 2 ms for input, and during a flood also for
      // room to write.
      pollfd p{fd, static_cast<short>(POLLIN | (noisy && m_noise == Noise::kFlood ? POLLOUT : 0)), 0};
      // A hung-up end makes poll return at once, so the 5 ms sleep keeps the loop from spinning.
      if (::poll(&p, 1, 2) > 0 && (p.revents & (POLLHUP | POLLERR)) != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // the tool has closed its end
      }
    }
  }
}

}  // namespace cv::robust
