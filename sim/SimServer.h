#pragma once
// Runs a CSimUnit on a real byte channel in its own thread: a pseudo-terminal (the tool opens the
// slave like a USB serial port) or a TCP listener on the loopback interface (one connection at a
// time; a new connection replaces the one being served).
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "sim/SimUnit.h"

namespace cv {

struct SimServerOptions {
  enum class Transport { kPty, kTcp };
  Transport transport = Transport::kPty;
  // Pseudo-terminal: when set, a symbolic link at this path points to the slave while the unit
  // is present (an existing file that is not a symbolic link is never replaced).
  std::string linkPath;
  // TCP: the loopback port; 0 picks a free one, which is then kept for restarts and Start again.
  std::uint16_t tcpPort = 0;
  // Latency before each command reply.
  int replyDelayMs = 0;
  // When not 0, characters are paced at one per 10 bit times in each direction.
  int baud = 0;
  // Latency before any answer, command replies and transfer echoes alike.
  int turnaroundMs = 0;
  // Paced: hand what the unit answered over in one write when its last character is due, as a
  // USB virtual serial port delivers packets, instead of one character at a time as a UART
  // without a receive FIFO does. The last character's time, which the tool waits on, is the same.
  bool wholeAnswers = false;
  // Keep a SimExchange for every answer the tool reacted to (see TakeExchanges).
  bool recordExchanges = false;
  // How long the unit stays away after an acknowledged restart request.
  int restartDelayMs = 1000;
  // Pseudo-terminal: how long the unit stays unplugged after a tear fault before a new
  // pseudo-terminal (and the link to it) appears.
  int unplugMs = 300;
  // TCP: after each restart, the first connection waits this long in a listen queue that holds
  // only that one before the unit takes it, as a unit whose network is still coming up; further
  // attempts meanwhile get no answer and retry. 0: off.
  int slowFirstAcceptMs = 0;
};

// One answer of the unit and the tool's reaction to it, as the unit saw them.
struct SimExchange {
  std::int64_t lateNs;      // the answer's last byte left this much after its due time
  std::int64_t reactionNs;  // from that write until the tool's next bytes were read
};

class CSimServer {
 public:
  explicit CSimServer(SimServerOptions options, CSimUnit unit = CSimUnit());
  ~CSimServer();  // stops the thread and closes everything
  CSimServer(const CSimServer&) = delete;
  CSimServer& operator=(const CSimServer&) = delete;

  // Plugs the unit in: creates the pseudo-terminal or the listener and starts the thread. The
  // unit is power-cycled (see CSimUnit::PowerCycle). False with a reason when it fails.
  bool Start(std::string* error = nullptr);
  // Pulls the unit: the pseudo-terminal (and the link) or the listener and the connection go
  // away. Safe when stopped.
  void Stop();
  bool Running() const;

  // Where the tool opens the unit: the link path when one is set, else the slave path. Kept
  // across Stop; Start may give a new slave (the link then follows it).
  std::string Path() const;
  std::string SlavePath() const;
  // The bound TCP port (0 before the first Start).
  std::uint16_t Port() const;

  // True from the delivery of a restart acknowledgement until the unit is back.
  bool Restarting() const;
  // Completed restarts, accepted TCP connections and links torn by a fault since construction.
  int RestartCount() const;
  int ConnectionCount() const;
  int TearCount() const;

  // Runs fn(CSimUnit&) under the unit's lock, from any thread. fn must not call back into the
  // server.
  template <typename Fn>
  auto WithUnit(Fn&& fn) -> decltype(fn(std::declval<CSimUnit&>())) {
    std::lock_guard<std::mutex> lock(m_unitMutex);
    return fn(m_unit);
  }

  // The exchanges recorded since the last call (recordExchanges), oldest first.
  std::vector<SimExchange> TakeExchanges();

  // Called on the server thread, without the unit's lock, after the stored state changed.
  // Set before Start.
  void SetChangeHandler(std::function<void()> handler);

 private:
  struct Impl;
  std::mutex m_unitMutex;
  CSimUnit m_unit;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace cv
