/*
 * Drives the firmware and setup engines against a simulated unit with no real UI. Each run creates
 * its engine on the shared message loop, puts recording windows in place of the wizard's pages and
 * dialog, and records every traced send and receive with a sequence number and four timers' ticks.
 * CWizardRun holds what both conversations share: the event frame, the trace, the TCP reconnect
 * logic, and the watchdog timer's ticks at the last receive. CDownloadRun moves through pages 1 to
 * 3 as the engine idles with Next enabled, while CSetupRun posts its one action once the engine is
 * idle and judges its goal by counting values the pages received. Start() must come before Step(),
 * and Step() after Stop() does nothing.
 */
#include "WizardRuns.h"

#include "msg/Messages.h"
#include "protocol/CommandTable.h"
#include "protocol/StatusTexts.h"

namespace cv::robust {
namespace {

// A static array, so the address pointer posted to the dialog stays valid for the whole program.
constexpr char kLoopback[] = "127.0.0.1";
// The wait between failed TCP connection attempts.
constexpr auto kRetryPause = std::chrono::milliseconds(200);

PortTable PortsFor(Transport transport, const std::string& serialPath) {
  // Over TCP/IP no serial port may answer; the path names nothing.
  return {transport == Transport::kPty ? serialPath : std::string("/nonexistent/cv-robust-tty")};
}

}  // namespace

// ---------------------------------------------------------------------------------------------

CWizardRun::CWizardRun(IMessageLoop& qt, CSimServer& server, Transport transport, std::string serialPath,
                       ITcpLink* tcp)
    : m_loop(qt),
      m_frame([this] { return Stamp(); }, m_seq),
      m_tcp(tcp ? *tcp : m_ownTcp),
      m_server(server),
      m_transport(transport),
      m_serialPath(std::move(serialPath)) {
  // Watches every delivered message: a serial or TCP receive at the engine's window records the
  // watchdog timer's ticks, which kWatchdog rows subtract from the ticks at the watchdog line. A
  // window of 0 never matches.
  m_loop.observer = [this](WindowId window, const Message& msg) {
    if (window != 0 && window == EngineWindow() && (msg.id == UM_SERIAL_RX || msg.id == UM_TCP_RX)) {
      m_watchdogAtReceive = m_loop.Ticks(window, CFirmwareEngine::kWatchdogTimer);
    }
  };
}

TickStamp CWizardRun::Stamp() const {
  TickStamp stamp;
  const WindowId engine = EngineWindow();
  // Only indices 1 to 4 are filled, one per engine timer, and index 0 is left as default.
  for (unsigned timer = 1; timer <= 4; ++timer) stamp.ticks[timer] = m_loop.Ticks(engine, timer);
  return stamp;
}

const StatusEvent* CWizardRun::StatusAfter(const std::string& text, std::uint64_t seq) const {
  // Returns the earliest status whose sequence is strictly greater than seq.
  for (const StatusEvent& e : m_frame.statuses)
    if (e.seq > seq && e.text == text) return &e;
  return nullptr;
}

const StatusEvent* CWizardRun::StatusStartingWithAfter(const std::string& prefix, std::uint64_t seq) const {
  for (const StatusEvent& e : m_frame.statuses)
    if (e.seq > seq && e.text.starts_with(prefix)) return &e;
  return nullptr;
}

void CWizardRun::OnTrace(TraceDirection direction, std::string_view text) {
  // Each entry keeps the direction, the text, the engine timer in progress, the four tick counts
  // and a fresh sequence number.
  m_trace.push_back({direction == TraceDirection::kSent, std::string(text),
                     m_loop.TimerInProgress(EngineWindow()), Stamp(), ++m_seq});
}

void CWizardRun::ConnectNow() {
  // A result of 1 leaves an attempt pending until its outcome reaches the dialog; any other result
  // schedules a retry after kRetryPause.
  m_connectPending = m_tcp.Connect(kLoopback, m_server.Port()) == 1;
  if (!m_connectPending) m_retryAt = std::chrono::steady_clock::now() + kRetryPause;
}

void CWizardRun::Reconnect(const CRecordingWindow& dialog) {
  if (m_transport != Transport::kTcp) return;
  const auto outcomes = dialog.Of(UM_TCP_CONNECT_OUTCOME);
  // Each new outcome clears the pending attempt, and an outcome with wParam 0 delays the next
  // attempt by kRetryPause.
  if (outcomes.size() > m_outcomesSeen) {
    m_outcomesSeen = outcomes.size();
    m_connectPending = false;
    if (outcomes.back().wParam == 0) m_retryAt = std::chrono::steady_clock::now() + kRetryPause;
  }
  // Reconnects only while allowed, with nothing pending, the pause over, and the engine in its
  // scan state. The status line must also show a disconnect, not-detected, or a reconnect prompt.
  if (!m_reconnect || m_connectPending || std::chrono::steady_clock::now() < m_retryAt) return;
  if (EngineState() != CSetupEngine::kStateScan) return;
  const std::string status = m_frame.Status();
  if (status == kStatusDisconnected || status == kStatusNotDetected ||
      status.find("reconnect TCP/IP") != std::string::npos) {
    ConnectNow();
  }
}

// ---------------------------------------------------------------------------------------------

CDownloadRun::CDownloadRun(IMessageLoop& qt, CSimServer& server, Transport transport, std::string serialPath,
                           const std::vector<std::uint8_t>& image, std::function<bool()> holdOnPage1,
                           ITcpLink* tcp)
    : CWizardRun(qt, server, transport, std::move(serialPath), tcp),
      m_image(image),
      m_holdOnPage1(std::move(holdOnPage1)) {}

void CDownloadRun::Start() {
  // The engine must exist and be started before the windows are added, since each window is
  // attached to the engine's window.
  m_engine = std::make_unique<CFirmwareEngine>(m_loop, m_frame, m_serial, m_tcp, PortsFor(m_transport, m_serialPath));
  m_engine->SetTraceHook([this](TraceDirection d, std::string_view text) { OnTrace(d, text); });
  m_engine->Start();
  m_p1 = m_loop.AddWindow(m_page1, m_engine->Window());
  m_loop.Post(m_p1, UM_REG_DOWNLOAD_PAGE1, m_p1);
  // Over TCP, page 1 learns the link type, the dialog gets the server's loopback port, and the
  // first connection attempt starts.
  if (m_transport == Transport::kTcp) {
    m_loop.Post(m_p1, UM_SET_LINK_TYPE, kLinkTcpIp);
    m_dlg = m_loop.AddWindow(m_dialog, m_engine->Window());
    m_loop.Post(m_dlg, UM_REG_TCP_DIALOG, m_dlg);
    m_loop.Post(m_dlg, UM_TCP_ADDRESS, m_server.Port(), reinterpret_cast<LParam>(kLoopback));
    ConnectNow();
  }
}

bool CDownloadRun::LogHas(std::string_view line) const {
  for (const auto& e : m_page3.Of(UM_LOG_LINE))
    if (e.text == line) return true;
  return false;
}

void CDownloadRun::Step() {
  if (!m_engine) return;
  Reconnect(m_dialog);
  // Records the watchdog ticks the first time the watchdog line appears; 0 means not seen yet.
  if (m_watchdogAtLine == 0 && LogHas(CFirmwareEngine::kWatchdogLine)) {
    m_watchdogAtLine = m_loop.Ticks(m_engine->Window(), CFirmwareEngine::kWatchdogTimer);
  }
  const bool idle = m_engine->ConversationState() == CFirmwareEngine::kKeepAlive;
  // Page 2 opens when the engine is in keep-alive, Next is enabled, and no hold function holds.
  // m_p2Seq takes a sequence number so that a loss can be ordered against page 2's registration.
  if (m_pagePhase == 0 && idle && m_frame.NextEnabled() && !(m_holdOnPage1 && m_holdOnPage1())) {
    m_frame.pageIndex = 1;
    m_p2 = m_loop.AddWindow(m_page2, m_engine->Window());
    m_p2Seq = ++m_seq;
    m_loop.Post(m_p2, UM_REG_DOWNLOAD_PAGE2, m_p2);
    // Page 2 receives a pointer into m_image, so the caller's vector must outlive the run.
    m_loop.Post(m_p2, UM_FIRMWARE_IMAGE, m_image.size(), reinterpret_cast<LParam>(m_image.data()));
    m_loop.Post(m_p2, UM_SET_VERSION_TEXT, PassBuffer(m_version));
    m_loop.Post(m_p2, UM_SET_DATE_TEXT, PassBuffer(m_date));
    m_pagePhase = 1;
  } else if (m_pagePhase == 1 && idle && m_frame.NextEnabled() && !m_page2.Of(UM_RELEASE_DATE).empty()) {
    m_frame.pageIndex = 2;
    m_p3 = m_loop.AddWindow(m_page3, m_engine->Window());
    m_loop.Post(m_p3, UM_REG_DOWNLOAD_PAGE3, m_p3);
    m_pagePhase = 2;
    StopReconnecting();
  }
}

void CDownloadRun::Stop() {
  if (!m_engine) return;
  m_engine->Stop();
  // The engine is stopped first; window ids still 0 were never added and are skipped.
  for (WindowId w : {m_p1, m_p2, m_p3, m_dlg})
    if (w) m_loop.RemoveWindow(w);
  m_engine.reset();
}

// ---------------------------------------------------------------------------------------------

CSetupRun::CSetupRun(IMessageLoop& qt, CSimServer& server, Transport transport, std::string serialPath,
                     SetupAction action)
    : CWizardRun(qt, server, transport, std::move(serialPath)), m_action(action) {
  // Fixed network settings that the kNetwork action sends to the engine.
  const std::uint8_t ip[4] = {10, 0, 0, 7}, mask[4] = {255, 255, 0, 0}, gw[4] = {10, 0, 0, 1};
  std::copy(ip, ip + 4, m_network.ipAddress);
  std::copy(mask, mask + 4, m_network.subnetMask);
  std::copy(gw, gw + 4, m_network.gateway);
  m_network.tcpPort = 8000;
}

void CSetupRun::Start() {
  m_engine = std::make_unique<CSetupEngine>(m_loop, m_frame, m_serial, m_tcp, PortsFor(m_transport, m_serialPath));
  m_engine->SetTraceHook([this](TraceDirection d, std::string_view text) { OnTrace(d, text); });
  m_engine->Start();
  const std::pair<CRecordingWindow*, unsigned> pages[] = {
      {&m_unitPage, UM_REG_UNIT_PAGE},     {&m_tabHost, UM_REG_TAB_HOST},
      {&m_tcpTab, UM_REG_TCPIP_TAB},       {&m_rs232Tab, UM_REG_RS232_TAB},
      {&m_irTab, UM_REG_IR_TAB},           {&m_rsoTab, UM_REG_RSTX_TAB},
      {&m_triggerTab, UM_REG_TRIGGER_TAB}, {&m_sensorTab, UM_REG_SENSOR_TAB},
      {&m_statusTab, UM_REG_STATUS_TAB},
  };
  // Registers all nine pages in the order listed; their ids are kept so that Stop can remove them.
  for (const auto& [page, registration] : pages) {
    const WindowId id = m_loop.AddWindow(*page, m_engine->Window());
    m_loop.Post(id, registration, id);
    m_windows.push_back(id);
  }
  if (m_transport == Transport::kTcp) {
    // Unlike the download run, the setup run posts the link type to the engine's own window.
    m_loop.Post(m_engine->Window(), UM_SET_LINK_TYPE, kLinkTcpIp);
    m_dlg = m_loop.AddWindow(m_dialog, m_engine->Window());
    m_loop.Post(m_dlg, UM_REG_TCP_DIALOG, m_dlg);
    m_windows.push_back(m_dlg);
    ConnectNow();
  }
}

void CSetupRun::Step() {
  if (!m_engine) return;
  Reconnect(m_dialog);
  // The action is posted once, the first time the engine is idle.
  if (!m_actionPosted && m_engine->State() == CSetupEngine::kStateIdle) PostAction();
}

void CSetupRun::PostAction() {
  m_actionPosted = true;
  const WindowId engine = m_engine->Window();
  using A = SetupAction;
  switch (m_action) {
    case A::kNone: break;
    // Tab actions post the tab's index, 0 to 6 in the order of the pages after the tab host.
    case A::kTcpIpTab: m_loop.Post(engine, UM_TAB_SELECTED, 0); break;
    case A::kRs232Tab: m_loop.Post(engine, UM_TAB_SELECTED, 1); break;
    case A::kIrTab: m_loop.Post(engine, UM_TAB_SELECTED, 2); break;
    case A::kRsoTab: m_loop.Post(engine, UM_TAB_SELECTED, 3); break;
    case A::kTriggerTab: m_loop.Post(engine, UM_TAB_SELECTED, 4); break;
    case A::kSensorTab: m_loop.Post(engine, UM_TAB_SELECTED, 5); break;
    case A::kStatusTab: m_loop.Post(engine, UM_TAB_SELECTED, 6); break;
    case A::kUnitName: m_loop.Post(engine, UM_SAVE_UNIT_NAME, PassBuffer(m_unitName)); break;
    case A::kClock: m_loop.Post(engine, UM_SET_CLOCK, PassBuffer(m_clock)); break;
    case A::kRs232Write: m_loop.Post(engine, UM_SAVE_RS232_PROPS, PassBuffer(m_props)); break;
    case A::kTriggerWrite: m_loop.Post(engine, UM_SAVE_TRO, 2, static_cast<LParam>(PassBuffer(m_levels))); break;
    case A::kSensorWrite: m_loop.Post(engine, UM_SAVE_SENSOR, 2, static_cast<LParam>(PassBuffer(&m_sensor))); break;
    case A::kNetwork: m_loop.Post(engine, UM_SAVE_NETWORK, PassBuffer(&m_network)); break;
  }
}

std::vector<const CRecordingWindow*> CSetupRun::Pages() const {
  return {&m_unitPage, &m_tabHost, &m_tcpTab, &m_rs232Tab, &m_irTab, &m_rsoTab, &m_triggerTab, &m_sensorTab,
          &m_statusTab};
}

std::size_t CSetupRun::Count(unsigned id) const {
  std::size_t count = 0;
  for (const CRecordingWindow* page : Pages()) count += page->Of(id).size();
  return count;
}

bool CSetupRun::TextShown(unsigned id, const std::string& text) const {
  for (const CRecordingWindow* page : Pages())
    for (const auto& e : page->Of(id))
      if (e.text == text) return true;
  return false;
}

std::size_t CSetupRun::PollProgress() const {
  // The status tab advances by value messages; every other action advances by sensor status
  // reports.
  return m_action == SetupAction::kStatusTab ? Count(UM_IS_VALUE) : Count(UM_SENSOR_STATUS);
}

bool CSetupRun::GoalReached() const {
  if (!m_engine || !m_actionPosted) return false;
  const int state = m_engine->State();
  const bool idle = state == CSetupEngine::kStateIdle;
  using A = SetupAction;
  // Counts are summed over all pages, e.g. kIrTab needs 8 UM_IRO_VALUE messages while idle. The
  // sensor actions end in the poll state instead of idle, and the status tab asks for no state at
  // all.
  switch (m_action) {
    case A::kNone: return idle;
    case A::kTcpIpTab: return idle && Count(UM_PT_VALUE) >= 1;
    case A::kRs232Tab: return idle && Count(UM_IC_VALUE) >= 1;
    case A::kIrTab: return idle && Count(UM_IRO_VALUE) >= 8;
    case A::kRsoTab: return idle && Count(UM_RSO_VALUE) >= 8;
    case A::kTriggerTab: return idle && Count(UM_TRO_VALUE) >= 8;
    case A::kSensorTab: return state == CSetupEngine::kStateSensorPoll && Count(UM_SENSOR_STATUS) >= 2;
    case A::kStatusTab: return Count(UM_IS_VALUE) >= 1;
    case A::kUnitName: return idle && Count(UM_UNIT_NAME) >= 2;
    case A::kClock: return idle && Count(UM_CLOCK_VALUE) >= 2;
    case A::kRs232Write: return idle && Count(UM_R5_SAVED) >= 1;
    case A::kTriggerWrite: return idle && Count(UM_TRO_SAVED) >= 1;
    case A::kSensorWrite: return state == CSetupEngine::kStateSensorPoll && Count(UM_SSM_SAVED) >= 1;
    case A::kNetwork: {
      // The network goal needs a rebooting status, then a connected status after it, and the
      // engine idle.
      const StatusEvent* rebooting = StatusStartingWithAfter(std::string(kStatusRebootingPrefix), 0);
      return rebooting && StatusAfter(std::string(kStatusConnected), rebooting->seq) && idle;
    }
  }
  return false;
}

void CSetupRun::Stop() {
  if (!m_engine) return;
  m_engine->Stop();
  // All windows are removed, including the TCP dialog, and the list is cleared.
  for (WindowId w : m_windows) m_loop.RemoveWindow(w);
  m_windows.clear();
  m_engine.reset();
}

}  // namespace cv::robust
