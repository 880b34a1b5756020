#pragma once
// The links of one cvctl run and the way to the unit the options choose: the serial scan (all of
// the port table, or just --port), the direct RS-232 link type, or a TCP/IP connection made the
// way the connection dialog makes it.
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "cli/CommandLine.h"
#include "cli/HeadlessWindows.h"
#include "link/PortTable.h"
#include "link/SerialLink.h"
#include "link/TcpLink.h"
#include "protocol/CommandTable.h"
#include "protocol/EngineTrace.h"

namespace cv::cli {

struct UnitLinks {
  CSerialLink serial;
  CTcpLink tcp;
};

int LinkTypeOf(const CommandLine& cl);
PortTable PortsOf(const CommandLine& cl);

// Printable form of a command or reply for --trace (PrintableText).
std::string TraceText(std::string_view bytes);
// --trace: "> command" and "< reply" lines on the stream.
EngineTraceHook TracePrinter(std::ostream& out);

// A headless TCP/IP connection dialog: registers with the engine, receives its link, connects it
// to the host and port and learns the outcome.
class CTcpConnectDialog {
 public:
  CTcpConnectDialog(IMessageLoop& loop, WindowId engine, CWaiter& waiter, std::string host, int port);
  // Posts the registration; the connection starts when the engine hands over its link.
  void Open();
  // Connects, trying again every half second until timeoutMs has passed (a unit that is
  // restarting refuses connections for a while). True once connected.
  bool ConnectWithin(CWaiter& waiter, int timeoutMs);
  // Set once the engine reports the outcome of the attempt.
  std::optional<bool> Outcome() const { return m_outcome; }
  bool StartFailed() const { return m_startFailed; }

 private:
  void OnMessage(const Message& msg);

  CHeadlessPage m_page;
  std::string m_host;
  std::string m_address;  // stays alive for the engine to copy after UM_TCP_ADDRESS
  int m_port;
  std::optional<bool> m_outcome;
  bool m_startFailed = false;
};

}  // namespace cv::cli
