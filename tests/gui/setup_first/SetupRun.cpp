/*
 * Drives the Device Setup wizard for GUI tests against a simulated unit. CUnitTrace collects the
 * lines the unit received through a sink called on the simulator's thread, under a mutex, and
 * filters identity probes out when commands are asked for. CSetupRun starts the unit on a pty or
 * on TCP before building the wizard, records each string the engine sends, and tears down the
 * wizard before the unit. The free helpers act on widgets with real key and mouse events; their
 * gtest assertions return only from the helper itself, not from the calling test.
 */
#include "SetupRun.h"

#include <QLineEdit>
#include <QTabBar>
#include <QTest>

#include "gui/IpAddressCtrl.h"
#include "ui/connection/TcpIpConnectionDlg.h"
#include "ui/setup/SetupTcpIp.h"
#include "ui/setup/SetupWizard.h"

namespace cv::test {
namespace {

// Commands() drops these three open lines and any line starting with "SEQN".
bool IsProbe(const std::string& text) {
  return text == "(OpenUB)" || text == "(OpenIP)" || text == "(OpenRS)" || text.starts_with("SEQN");
}

}  // namespace

// Only received entries are kept. The lambda captures this, so the trace must outlive the unit
// holding the sink.
std::function<void(const SimTraceEntry&)> CUnitTrace::Sink() {
  return [this](const SimTraceEntry& entry) {
    if (entry.kind != SimTraceEntry::Kind::kReceived) return;
    std::lock_guard lock(m_mutex);
    m_received.push_back(entry.text);
  };
}

// Returns a copy taken under the lock, so callers can iterate while the simulator thread keeps
// appending.
std::vector<std::string> CUnitTrace::Received() const {
  std::lock_guard lock(m_mutex);
  return m_received;
}

std::vector<std::string> CUnitTrace::Commands() const {
  std::vector<std::string> out;
  for (const std::string& text : Received())
    if (!IsProbe(text)) out.push_back(text);
  return out;
}

// Positions count in the filtered list, so a mark taken from Commands().size() lines up: from 3
// over five commands gives the last two, and 5 or more gives none.
std::vector<std::string> CUnitTrace::CommandsFrom(std::size_t from) const {
  std::vector<std::string> all = Commands();
  if (from >= all.size()) return {};
  return {all.begin() + static_cast<std::ptrdiff_t>(from), all.end()};
}

// Counts exact matches in the unfiltered list, probes included.
std::size_t CUnitTrace::Count(const std::string& command) const {
  const std::vector<std::string> all = Received();
  return static_cast<std::size_t>(std::count(all.begin(), all.end(), command));
}

CSimUnit MakeUnit(SimModel model, CUnitTrace& trace) {
  CSimUnit unit(model);
  unit.SetTraceSink(trace.Sink());
  return unit;
}

CSetupRun::CSetupRun(CGuiHarness& h, Transport transport, CSimUnit unit, SimServerOptions options)
    : m_h(h), m_transport(transport) {
  // Only a delay of exactly 1000 ms is shortened to 200 ms; any other value is kept.
  if (options.restartDelayMs == 1000) options.restartDelayMs = 200;
  m_server = transport == Transport::kPty ? h.StartPtyUnit(std::move(unit), options)
                                          : h.StartTcpUnit(std::move(unit), options);
  // The wizard takes the paths to scan when it is made, so the unit comes first.
  m_frame = gui::MakeSetupWizard(h.Context(), nullptr);
  // Only sent text is recorded. The hook captures this, which holds because the destructor deletes
  // the wizard first.
  m_frame->Engine().SetTraceHook([this](TraceDirection direction, std::string_view text) {
    if (direction == TraceDirection::kSent) m_written.emplace_back(text);
  });
  m_frame->show();
}

CSetupRun::~CSetupRun() {
  // The wizard (and its engine) goes before the unit does.
  delete m_frame.data();
  m_server.reset();
}

// Unchecked cast: page 0 must be the unit page.
gui::CSetupSub1& CSetupRun::UnitPage() const { return *static_cast<gui::CSetupSub1*>(m_frame->Pages().at(0)); }

QWidget* CSetupRun::Control(int id) const { return UnitPage().Controls().Widget(id); }

QString CSetupRun::Box(int id) const { return TextOf(Control(id)); }

void CSetupRun::Connect() {
  if (m_transport == Transport::kPty || !m_server) return;
  auto* port = UnitPage().Controls().Bind<QComboBox>(gui::CSetupSub1::kPortId);
  // With TCP/IP (entry 1) already chosen, the Reconnect button opens the dialog instead.
  if (port->currentIndex() == 1) {
    Click(Control(gui::CSetupSub1::kReconnectId));
  } else {
    Choose(port, 1);
  }
  // A QPointer, so a dialog that deletes itself on closing reads as null in the final wait.
  QPointer<gui::CTcpIpConnectionDlg> dialog = WaitForWindow<gui::CTcpIpConnectionDlg>();
  ASSERT_TRUE(dialog) << "choosing TCP/IP opens the connection dialog";
  auto* address = dialog->Controls().Bind<gui::CIpAddressCtrl>(gui::CTcpIpConnectionDlg::kAddressId);
  auto* connect = dialog->Controls().Bind<QPushButton>(gui::CTcpIpConnectionDlg::kConnectId);
  ASSERT_TRUE(WaitFor([&] { return connect->isEnabled(); }));
  const int octets[4] = {127, 0, 0, 1};
  for (int i = 0; i < 4; ++i) TypeInto(address->Field(i), QString::number(octets[i]));
  TypeInto(dialog->Controls().Widget(gui::CTcpIpConnectionDlg::kPortId), QString::number(m_server->Port()));
  Click(connect);
  ASSERT_TRUE(WaitFor([&] { return dialog.isNull() || !dialog->isVisible(); })) << "the dialog closes once connected";
}

bool CSetupRun::WaitConnected() {
  using P = gui::CSetupSub1;
  return WaitFor([this] {
    // Connected means three things: "Next >" is enabled, the device name contains ':' and the
    // clock box is filled.
    return m_frame->Button(gui::CNewWizDialog::kNextId)->isEnabled() && Box(P::kDeviceNameId).contains(':') &&
           !Box(P::kClockId).isEmpty();
  });
}

gui::CMainTabCtrl* CSetupRun::Tabs() const {
  auto* host = static_cast<gui::CSetupSub2*>(m_frame->Pages().at(1));
  return host->TabCtrl();
}

gui::CMainTabCtrl* CSetupRun::ToTabs() {
  Click(m_frame->Button(gui::CNewWizDialog::kNextId));
  // The wait's result is ignored, so the return may be null or empty; callers check it.
  WaitFor([this] { return Tabs() && Tabs()->Count() > 0; });
  return Tabs();
}

bool CSetupRun::WaitFirstTabRead() const {
  auto* network = Tab<gui::CSetupTcpIp>();
  return network && WaitFor([network] { return network->Controls().Bind<QPushButton>(gui::CSetupTcpIp::kApplyId)->isEnabled(); });
}

void CSetupRun::ClickTab(int index) {
  QTabBar* bar = Tabs()->tabBar();
  const QRect rect = bar->tabRect(index);
  // A click is used only when the whole label lies inside the bar.
  if (bar->rect().contains(rect)) {
    QTest::mouseClick(bar, Qt::LeftButton, {}, rect.center());
    return;
  }
  // A label scrolled out of sight: the arrow keys move along the tabs.
  bar->setFocus();
  while (bar->currentIndex() != index) {
    // Each key moves one tab toward the target; from 0 to 3 takes three Right presses.
    QTest::keyClick(bar, bar->currentIndex() < index ? Qt::Key_Right : Qt::Key_Left);
  }
}

QString Shown(const QComboBox* list) {
  // Index -1 means no entry is selected, so the placeholder is what shows.
  return list->currentIndex() < 0 ? list->placeholderText() : list->currentText();
}

void Choose(QComboBox* list, int index) {
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(list->isEnabled());
  list->setFocus();
  // Home first, so the number of Down presses equals the index: index 3 is Home and then three
  // Downs.
  QTest::keyClick(list, Qt::Key_Home);
  for (int i = 0; i < index; ++i) QTest::keyClick(list, Qt::Key_Down);
  ASSERT_EQ(list->currentIndex(), index);
}

void Click(QWidget* widget) {
  ASSERT_NE(widget, nullptr);
  QTest::mouseClick(widget, Qt::LeftButton);
}

void TypeInto(QWidget* widget, const QString& text) {
  auto* edit = qobject_cast<QLineEdit*>(widget);
  ASSERT_NE(edit, nullptr);
  edit->setFocus();
  edit->selectAll();
  // Backspace over the selection clears the old text, so the typed text replaces it instead of
  // being appended.
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClicks(edit, text);
}

}  // namespace cv::test
