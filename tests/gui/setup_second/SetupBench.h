#pragma once
// A Device Setup wizard run for the settings tabs, as the user runs it: the wizard over a
// simulated unit on a pseudo-terminal, "Next >" pressed once the unit is found, tabs chosen by
// clicking their labels, and every command the unit received recorded from its trace.
#include <QPointer>
#include <QWidget>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "support/GuiHarness.h"
#include "ui/setup/MainTabCtrl.h"
#include "ui/setup/SetupMain.h"

// Readable failure messages for texts shown by the controls.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace cv::test {

class CSetupBench {
 public:
  explicit CSetupBench(CSimUnit unit = CSimUnit());
  ~CSetupBench();
  CSetupBench(const CSetupBench&) = delete;
  CSetupBench& operator=(const CSetupBench&) = delete;

  CGuiHarness& Harness() { return m_harness; }
  gui::CSetupMain& Frame() { return *m_frame; }
  CSimServer& Server() { return *m_server; }

  // Waits until the unit is found, presses "Next >" and waits until the tab set is built and
  // the first tab has been read (so no read of it is still to come).
  bool ToTabs();
  gui::CMainTabCtrl* Tabs() const;

  // The page of the tab of class T (null when the unit's set has none).
  template <class T>
  T* Tab() const {
    // The tab classes have no meta-object of their own, so they are told apart by their type.
    gui::CMainTabCtrl* tabs = Tabs();
    for (int i = 0; tabs && i < tabs->Count(); ++i) {
      if (auto* page = dynamic_cast<T*>(tabs->Page(i))) return page;
    }
    return nullptr;
  }
  // Clicks the label of the tab whose page this is; the engine then reads its values.
  void Select(const QWidget& page);

  // Commands the unit received, as "(ReadIRO[1])", oldest first.
  std::vector<std::string> Received() const;
  void ClearReceived();
  // Waits until the unit has received this command (since the last ClearReceived).
  bool WaitReceived(const std::string& command, int timeoutMs = 15000) const;
  // Commands received that start with prefix, in order.
  std::vector<std::string> ReceivedStarting(const std::string& prefix) const;

 private:
  CGuiHarness m_harness;
  mutable std::mutex m_mutex;
  std::vector<std::string> m_received;
  std::unique_ptr<CSimServer> m_server;
  QPointer<gui::CSetupMain> m_frame;
};

// The child of parent with this accessible name, shown or not; null if none.
QWidget* Named(const QWidget& parent, const QString& accessibleName);

// Presses a button as a user does; false when it is missing, hidden or disabled (then the click
// would do nothing either).
bool Click(QWidget* button);

}  // namespace cv::test
