#pragma once
// A simulated unit that never stops talking, on a pseudo-terminal or a loopback TCP connection
// of the test's own: it answers as CSimUnit does, and adds bytes of its own - a stray byte every
// 50 ms (never silent, so a watchdog that counts silence never fires) or as many as the link
// takes (a flood) - from the start or once a transfer has begun.
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "LoopbackPeer.h"
#include "sim/SimUnit.h"

namespace cv::robust {

class CNoisyUnit {
 public:
  enum class Transport { kPty, kTcp };
  enum class Noise { kChatter, kFlood };
  enum class From { kStart, kTransfer };

  CNoisyUnit(CSimUnit unit, Transport transport, Noise noise, From from);
  ~CNoisyUnit();
  CNoisyUnit(const CNoisyUnit&) = delete;
  CNoisyUnit& operator=(const CNoisyUnit&) = delete;

  // cvctl's arguments for this unit: --port PATH or --tcp 127.0.0.1:PORT.
  std::vector<std::string> Where() const;
  // Bytes of noise sent so far.
  long long NoiseSent() const { return m_noiseSent.load(); }

 private:
  void Serve();

  CSimUnit m_unit;
  Transport m_transport;
  Noise m_noise;
  From m_from;
  int m_master = -1, m_slave = -1;  // pseudo-terminal
  std::string m_path;
  std::unique_ptr<CLoopbackListener> m_listener;
  std::atomic<bool> m_stop{false};
  std::atomic<long long> m_noiseSent{0};
  std::thread m_thread;
};

}  // namespace cv::robust
