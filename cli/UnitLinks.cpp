/*
 * Chooses the link type and port table from the command line, formats trace lines, and runs a
 * headless TCP/IP connection dialog. Open registers the dialog's page with the engine, which
 * replies with its TCP link; OnMessage then posts the address and starts the connection. The later
 * outcome message sets m_outcome, which ConnectWithin waits on, retrying every half second until
 * its deadline.
 */
#include "cli/UnitLinks.h"

#include <algorithm>
#include <chrono>

#include "msg/Messages.h"
#include "protocol/PrintableText.h"

namespace cv::cli {

int LinkTypeOf(const CommandLine& cl) {
  // A TCP host takes precedence over --rs232; with neither, USB is used.
  if (!cl.tcpHost.empty()) return kLinkTcpIp;
  return cl.rs232 ? kLinkRs232 : kLinkUsb;
}

PortTable PortsOf(const CommandLine& cl) {
  // --port replaces the whole default table with that one port.
  if (!cl.port.empty()) return PortTable{cl.port};
  return DefaultPortTable();
}

std::string TraceText(std::string_view bytes) { return PrintableText(bytes); }

EngineTraceHook TracePrinter(std::ostream& out) {
  return [&out](TraceDirection direction, std::string_view text) {
    out << (direction == TraceDirection::kSent ? "> " : "< ") << TraceText(text) << "\n";
  };
}

CTcpConnectDialog::CTcpConnectDialog(IMessageLoop& loop, WindowId engine, CWaiter& waiter,
                                     std::string host, int port)
    : m_page(waiter, [this](const Message& msg) { OnMessage(msg); }),
      m_host(std::move(host)),
      m_port(port) {
  m_page.Attach(loop, engine);
}

void CTcpConnectDialog::Open() {
  m_outcome.reset();
  m_startFailed = false;
  m_page.Post(UM_REG_TCP_DIALOG, m_page.Window());
}

bool CTcpConnectDialog::ConnectWithin(CWaiter& waiter, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  const auto left = [&] {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                deadline - std::chrono::steady_clock::now()).count());
  };
  for (;;) {
    Open();
    // The wait is at least 1 ms, so a spent deadline still lets one attempt run.
    waiter.Until([this] { return m_outcome.has_value(); }, std::max(left(), 1));
    if (m_outcome.value_or(false)) return true;
    // Another attempt is made only if more than the half-second pause remains.
    if (left() <= 500) return false;
    waiter.Until([] { return false; }, 500);
  }
}

void CTcpConnectDialog::OnMessage(const Message& msg) {
  if (msg.id == UM_TCP_LINK) {
    auto* link = TakeBuffer<ITcpLink>(msg.wParam);
    if (!link) return;
    if (link->IsReceiving()) link->Close();
    m_address = m_host;
    m_page.Post(UM_TCP_ADDRESS, static_cast<WParam>(m_port), reinterpret_cast<LParam>(m_address.c_str()));
    // A Connect result of 0 settles the outcome as failed at once, so ConnectWithin does not wait
    // out its deadline for an outcome message.
    if (link->Connect(m_host, m_port & 0xFFFF) == 0) {
      m_startFailed = true;
      m_outcome = false;
    }
  } else if (msg.id == UM_TCP_CONNECT_OUTCOME) {
    // Only a wParam of 1 counts as connected.
    m_outcome = msg.wParam == 1;
  }
}

}  // namespace cv::cli
