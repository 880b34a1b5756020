/*
 * Runs one setup-engine session headlessly on a single Qt message loop. The constructor wires the
 * frame, engine and unit page together, and Connect starts the engine, registers the unit page
 * and, for TCP/IP, opens a connection dialog before waiting for the frame to enable Next. Tab
 * pages are created only on first use, under a tab host that is itself created then, and every
 * page routes its messages to OnPageMessage, which feeds TabValues and the link-lost counter.
 * Request posts a message, flushes posted events and then waits. Wait ends early when that counter
 * moves or the frame reports a disconnection.
 */
#include "cli/SetupSession.h"

#include <QCoreApplication>

#include "cli/Resolve.h"
#include "cli/RunLog.h"
#include "protocol/Catalogue.h"
#include "protocol/StatusTexts.h"

namespace cv::cli {
namespace {

// The registration message each tab page posts, indexed by the tab number given to TabPage; its
// seven entries match the seven slots of m_tabs.
constexpr unsigned kTabRegistration[7] = {UM_REG_TCPIP_TAB, UM_REG_RS232_TAB, UM_REG_IR_TAB,
                                          UM_REG_RSTX_TAB,  UM_REG_TRIGGER_TAB, UM_REG_SENSOR_TAB,
                                          UM_REG_STATUS_TAB};

}  // namespace

// Members initialise in header declaration order, so the waiter exists before the frame takes it,
// and the loop, frame and links all exist before the engine is built on them.
CSetupSession::CSetupSession(const CommandLine& cl, std::ostream& err)
    : m_cl(cl),
      m_err(err),
      m_frame(m_waiter),
      m_engine(m_loop, m_frame, m_links.serial, m_links.tcp, PortsOf(cl)),
      m_unitPage(m_waiter, [this](const Message& msg) { OnPageMessage(msg); }) {
  m_frame.onStatus = [this](const std::string& text) {
    // Latches on the first connected status and is never cleared, so Connect and its lost() check
    // can tell a unit that went silent from one never found.
    if (text == kStatusConnected) m_everConnected = true;
    RunStatus(m_cl, m_err, text);
  };
  // The trace hook is installed only when RunTraceHook yields a non-empty one.
  if (auto hook = RunTraceHook(cl, err)) m_engine.SetTraceHook(std::move(hook));
}

CSetupSession::~CSetupSession() {
  // Teardown goes child before parent: each tab is attached to the tab host's window, so the tabs
  // are reset before the host, and all pages go before the engine stops.
  m_dialog.reset();
  for (auto& tab : m_tabs) tab.reset();
  m_tabHost.reset();
  m_engine.Stop();
}

bool CSetupSession::Cv3100() const { return IsCv3100(m_unit.deviceName); }

void CSetupSession::OnPageMessage(const Message& msg) {
  // m_linkLost is passed to Take so that Wait can notice a loss by comparing it with the count
  // taken at the start of the wait.
  m_values.Take(msg, m_unit, m_linkLost);
  if (msg.id == UM_SENSOR_STATUS && m_onSensorStatus) m_onSensorStatus(ReplyText(msg.wParam));
}

ExitCode CSetupSession::Connect(std::string& error) {
  m_engine.Start();
  m_unitPage.Attach(m_loop, m_engine.Window());
  m_unitPage.Post(UM_REG_UNIT_PAGE, m_unitPage.Window());
  // The command-line seconds become milliseconds for every wait below; for example, 5 seconds
  // gives 5000.
  const int timeoutMs = static_cast<int>(m_cl.timeoutSeconds * 1000);

  const int linkType = LinkTypeOf(m_cl);
  // USB is the engine's default, so only the RS-232 and TCP/IP link types are posted.
  if (linkType != kLinkUsb) m_unitPage.Post(UM_SET_LINK_TYPE, static_cast<WParam>(linkType));
  if (linkType == kLinkTcpIp) {
    const auto address = ResolveIPv4(m_cl.tcpHost);
    if (!address) {
      error = "cannot find host '" + m_cl.tcpHost + "'";
      return kExitNotFound;
    }
    m_dialog = std::make_unique<CTcpConnectDialog>(m_loop, m_engine.Window(), m_waiter, *address,
                                                   m_cl.tcpPort);
    if (!m_dialog->ConnectWithin(m_waiter, timeoutMs)) {
      error = "cannot connect to " + m_cl.tcpHost + ":" + std::to_string(m_cl.tcpPort);
      return kExitNotFound;
    }
  }
  // A unit that identified itself and then fell silent is reported at once, not rescanned.
  const auto lost = [this] { return m_everConnected && m_frame.Status() == kStatusDisconnected; };
  // Until is true when either Next is enabled or the link was lost, so the extra !lost() keeps a
  // lost unit from counting as found.
  if (m_waiter.Until([&] { return m_frame.NextEnabled() || lost(); }, timeoutMs) && !lost()) {
    RunUnit(m_unit.deviceName, m_unit.unitName, m_unit.bootloaderVersion, m_unit.firmwareVersion,
            m_unit.releaseDate);
    return kExitDone;
  }
  if (m_everConnected) {
    error = "the unit was found but stopped answering";
    return kExitLinkLost;
  }
  error = linkType == kLinkTcpIp ? "no unit answered at " + m_cl.tcpHost
                                 : "no unit found (try 'cvctl doctor')";
  return kExitNotFound;
}

ExitCode CSetupSession::Wait(const std::function<bool()>& done, std::string& error, int timeoutMs) {
  // Only losses counted during this wait end it; earlier ones are ignored.
  const int lostBefore = m_linkLost;
  const bool ok = m_waiter.Until(
      [&] { return done() || m_linkLost != lostBefore || m_frame.Status() == kStatusDisconnected; },
      timeoutMs);
  // ok can also be true because the link dropped, so done() is asked again to tell success from
  // loss; a plain time-out reports that the unit did not answer.
  if (ok && done()) return kExitDone;
  error = ok ? "the link to the unit was lost" : "the unit did not answer in time";
  return kExitLinkLost;
}

CHeadlessPage& CSetupSession::TabPage(int tab) {
  if (!m_tabHost) {
    // "Next >": the tab host is the wizard's second page.
    m_frame.SetPage(1);
    m_tabHost = std::make_unique<CHeadlessPage>(m_waiter, [this](const Message& msg) { OnPageMessage(msg); });
    m_tabHost->Attach(m_loop, m_engine.Window());
    m_tabHost->Post(UM_REG_TAB_HOST, m_tabHost->Window());
  }
  // tab must lie in 0..6, the range of both m_tabs and kTabRegistration.
  auto& page = m_tabs[tab];
  if (!page) {
    page = std::make_unique<CHeadlessPage>(m_waiter, [this](const Message& msg) { OnPageMessage(msg); });
    page->Attach(m_loop, m_tabHost->Window());
    page->Post(kTabRegistration[tab], page->Window());
  }
  return *page;
}

ExitCode CSetupSession::ReadTab(int tab, std::string& error) {
  TabPage(tab);
  // The tab's earlier read state is forgotten before selection, so TabRead only reports values
  // from this selection.
  ForgetTabRead(tab, m_values);
  m_tabHost->Post(UM_TAB_SELECTED, static_cast<WParam>(tab));
  return Wait([this, tab] { return TabRead(tab, m_values); }, error);
}

void CSetupSession::Post(int tab, unsigned id, WParam wParam, LParam lParam) {
  // A negative tab means the unit page; any other tab number creates its tab page if needed.
  CHeadlessPage& page = tab < 0 ? m_unitPage : TabPage(tab);
  page.Post(id, wParam, lParam);
}

ExitCode CSetupSession::Request(int tab, unsigned id, WParam wParam, LParam lParam,
                                const std::function<bool()>& done, std::string& error) {
  Post(tab, id, wParam, lParam);
  // Deliver the request now, so that done() is judged on the sequence it starts.
  QCoreApplication::sendPostedEvents(&m_loop);
  return Wait(done, error);
}

}  // namespace cv::cli
