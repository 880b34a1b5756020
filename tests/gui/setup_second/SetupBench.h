#pragma once
// One Device Setup run against a simulated unit on a pseudo-terminal, for the settings tabs: the
// setup frame with its engine, the tabs on a host widget, and every command the unit received.
#include <QWidget>
#include <memory>
#include <ostream>
#include <mutex>
#include <string>
#include <vector>

#include "support/GuiHarness.h"
#include "ui/setup/SetupMain.h"
#include "ui/setup/SetupTab.h"

// Readable failure messages for texts shown by the controls.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace cv::test {

class CSetupBench {
 public:
  // The engine's numbers of the tabs.
  static constexpr int kTabIr = 2;
  static constexpr int kTabRs232Out = 3;
  static constexpr int kTabTrigger = 4;
  static constexpr int kTabSensor = 5;
  static constexpr int kTabStatus = 6;

  explicit CSetupBench(CSimUnit unit = CSimUnit());
  ~CSetupBench();

  CGuiHarness& Harness() { return m_harness; }
  gui::CSetupMain& Frame() { return *m_frame; }
  CSimServer& Server() { return *m_server; }
  QWidget& Host() { return *m_host; }

  // Waits until the engine has identified the unit, read its information and gone idle.
  bool Connected();

  // A tab made as the tab host makes it: created on the host, registered with the engine.
  template <class T>
  T& AddTab(int number) {
    auto tab = std::make_unique<T>(m_harness.Context());
    T& ref = *tab;
    AddTab(std::move(tab), number);
    return ref;
  }
  // The user turns to the tab: the page of the tab shown before is put away, this one is shown
  // and the engine is told, which reads the tab's values.
  void Select(gui::CSetupTab& tab);

  // Commands the unit received, as "(ReadIRO[1])", oldest first.
  std::vector<std::string> Received() const;
  void ClearReceived();
  // Waits until the unit has received this command (since the last ClearReceived).
  bool WaitReceived(const std::string& command, int timeoutMs = 15000) const;
  // Commands received that start with prefix, in order.
  std::vector<std::string> ReceivedStarting(const std::string& prefix) const;

 private:
  void AddTab(std::unique_ptr<gui::CSetupTab> tab, int number);

  CGuiHarness m_harness;
  mutable std::mutex m_mutex;
  std::vector<std::string> m_received;
  std::unique_ptr<CSimServer> m_server;
  std::unique_ptr<gui::CSetupMain> m_frame;
  std::unique_ptr<QWidget> m_host;
  std::vector<std::pair<std::unique_ptr<gui::CSetupTab>, int>> m_tabs;
};

// The child of parent with this accessible name, shown or not; null if none.
QWidget* Named(const QWidget& parent, const QString& accessibleName);

// Presses a button as a user does; false when it is missing, hidden or disabled (then the click
// would do nothing either).
bool Click(QWidget* button);

}  // namespace cv::test
