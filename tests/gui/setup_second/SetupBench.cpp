#include "setup_second/SetupBench.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTabBar>
#include <QTest>
#include <algorithm>

#include "ui/setup/SetupSub2.h"
#include "ui/setup/SetupWizard.h"

namespace cv::test {

CSetupBench::CSetupBench(CSimUnit unit) {
  unit.SetTraceSink([this](const SimTraceEntry& entry) {
    if (entry.kind != SimTraceEntry::Kind::kReceived) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_received.push_back(entry.text);
  });
  // The wizard takes the paths to scan when it is made, so the unit comes first.
  m_server = m_harness.StartPtyUnit(std::move(unit));
  m_frame = gui::MakeSetupWizard(m_harness.Context(), nullptr);
  m_frame->show();
}

CSetupBench::~CSetupBench() {
  // The wizard (and its engine) goes before the unit does.
  delete m_frame.data();
  m_server.reset();
}

gui::CMainTabCtrl* CSetupBench::Tabs() const {
  auto* host = static_cast<gui::CSetupSub2*>(m_frame->Pages().at(1));
  return host->TabCtrl();
}

bool CSetupBench::ToTabs() {
  if (!m_server) return false;
  QPushButton* next = m_frame->Button(gui::CNewWizDialog::kNextId);
  if (!WaitFor([&] { return next->isEnabled(); })) return false;
  QTest::mouseClick(next, Qt::LeftButton);
  // The first tab (TCP/IP) is read once the engine hears from the unit again; its last read
  // is the port.
  return WaitFor([&] { return Tabs() && Tabs()->Count() > 0; }) && WaitReceived("(ReadPT)") &&
         WaitFor([&] { return m_frame->Engine().State() == CSetupEngine::kStateIdle; });
}

void CSetupBench::Select(const QWidget& page) {
  gui::CMainTabCtrl* tabs = Tabs();
  const int index = tabs->indexOf(const_cast<QWidget*>(&page));
  ASSERT_GE(index, 0);
  QTabBar* bar = tabs->tabBar();
  const QRect rect = bar->tabRect(index);
  if (bar->rect().contains(rect)) {
    QTest::mouseClick(bar, Qt::LeftButton, {}, rect.center());
  } else {
    // A label scrolled out of sight: the arrow keys move along the tabs.
    bar->setFocus();
    while (bar->currentIndex() != index) {
      QTest::keyClick(bar, bar->currentIndex() < index ? Qt::Key_Right : Qt::Key_Left);
    }
  }
  ASSERT_EQ(tabs->currentIndex(), index);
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
  return FindByName(&parent, accessibleName, false);
}

bool Click(QWidget* button) {
  if (!button || !button->isVisible() || !button->isEnabled()) return false;
  QTest::mouseClick(button, Qt::LeftButton);
  return true;
}

}  // namespace cv::test
