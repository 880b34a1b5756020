#include "setup_second/SetupBench.h"

#include <QTest>
#include <algorithm>

#include "msg/Messages.h"
#include "protocol/StatusTexts.h"

namespace cv::test {

CSetupBench::CSetupBench(CSimUnit unit) {
  unit.SetTraceSink([this](const SimTraceEntry& entry) {
    if (entry.kind != SimTraceEntry::Kind::kReceived) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_received.push_back(entry.text);
  });
  m_server = m_harness.StartPtyUnit(std::move(unit));
  m_frame = std::make_unique<gui::CSetupMain>(m_harness.Context());
  m_frame->show();
  m_host = std::make_unique<QWidget>();
  gui::MakeWhite(*m_host);
  m_host->show();
}

CSetupBench::~CSetupBench() {
  for (auto& [tab, number] : m_tabs) tab->Detach();
  m_tabs.clear();
  m_host.reset();
  m_frame.reset();
  m_server.reset();
}

bool CSetupBench::Connected() {
  return m_server && WaitFor([this] {
           return m_frame->StatusText() == QString::fromUtf8(kStatusConnected.data(), kStatusConnected.size()) &&
                  m_frame->Engine().State() == CSetupEngine::kStateIdle;
         });
}

void CSetupBench::AddTab(std::unique_ptr<gui::CSetupTab> tab, int number) {
  tab->Create(*m_host, m_frame->Engine().Window(), m_frame->Units());
  m_host->adjustSize();
  m_tabs.emplace_back(std::move(tab), number);
}

void CSetupBench::Select(gui::CSetupTab& tab) {
  int number = -1;
  for (auto& [page, n] : m_tabs) {
    if (page.get() == &tab) {
      number = n;
    } else {
      page->hide();
    }
  }
  tab.show();
  tab.raise();
  m_harness.Loop().Post(m_frame->Engine().Window(), UM_TAB_SELECTED, static_cast<WParam>(number));
}

std::vector<std::string> CSetupBench::Received() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_received;
}

void CSetupBench::ClearReceived() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_received.clear();
}

bool CSetupBench::WaitReceived(const std::string& command, int timeoutMs) const {
  return WaitFor(
      [&] {
        const auto all = Received();
        return std::find(all.begin(), all.end(), command) != all.end();
      },
      timeoutMs);
}

std::vector<std::string> CSetupBench::ReceivedStarting(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const auto& c : Received()) {
    if (c.starts_with(prefix)) out.push_back(c);
  }
  return out;
}

QWidget* Named(const QWidget& parent, const QString& accessibleName) {
  for (QWidget* w : parent.findChildren<QWidget*>()) {
    if (w->accessibleName() == accessibleName) return w;
  }
  return nullptr;
}

bool Click(QWidget* button) {
  if (!button || !button->isVisible() || !button->isEnabled()) return false;
  QTest::mouseClick(button, Qt::LeftButton);
  return true;
}

}  // namespace cv::test
