#pragma once
// A Device Setup wizard run as the user runs it, over a simulated unit on a pseudo-terminal or
// on loopback TCP: the frame shown, its pages and tabs found, controls clicked and chosen, what
// the unit received recorded from its trace.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/SimServer.h"
#include "support/GuiHarness.h"
#include "ui/setup/MainTabCtrl.h"
#include "ui/setup/SetupMain.h"
#include "ui/setup/SetupSub1.h"
#include "ui/setup/SetupSub2.h"

namespace cv::test {

enum class Transport { kPty, kTcp };

// What the unit received, in order: whole commands "(...)" and the clock lines, as its trace
// records them. Filled on the simulator's thread.
class CUnitTrace {
 public:
  std::function<void(const SimTraceEntry&)> Sink();
  std::vector<std::string> Received() const;
  // Received() without the identity probes and the line that opens a TCP/IP conversation.
  std::vector<std::string> Commands() const;
  // Commands() from position `from` on.
  std::vector<std::string> CommandsFrom(std::size_t from) const;
  std::size_t Count(const std::string& command) const;

 private:
  mutable std::mutex m_mutex;
  std::vector<std::string> m_received;
};

// A unit of the given model with the trace hooked up.
CSimUnit MakeUnit(SimModel model, CUnitTrace& trace);

class CSetupRun {
 public:
  // Starts the unit (on a pty the wizard then scans only its path) and opens the wizard.
  CSetupRun(CGuiHarness& h, Transport transport, CSimUnit unit, SimServerOptions options = {});
  ~CSetupRun();
  CSetupRun(const CSetupRun&) = delete;
  CSetupRun& operator=(const CSetupRun&) = delete;

  gui::CSetupMain& Frame() { return *m_frame; }
  CSimServer& Server() { return *m_server; }
  Transport Link() const { return m_transport; }
  gui::CSetupSub1& UnitPage() const;
  // The exact bytes of every command the engine wrote, in order.
  const std::vector<std::string>& Written() const { return m_written; }

  template <typename Fn>
  auto Unit(Fn&& fn) {
    return m_server->WithUnit(std::forward<Fn>(fn));
  }

  // TCP/IP: chooses "TCP/IP" as the port (or presses "Reconnect (TCP/IP)" when it is chosen
  // already) and connects in the dialog that opens. A pty unit is found by the scan.
  void Connect();
  // Waits until the unit page shows the unit and "Next >" can be pressed.
  bool WaitConnected();
  // Presses "Next >" and waits for the tab set.
  gui::CMainTabCtrl* ToTabs();
  // Waits until the first tab (TCP/IP) has been read after the connection: the engine reads it
  // when it learns the tab host is there, and a tab chosen before would replace that read.
  bool WaitFirstTabRead() const;
  gui::CMainTabCtrl* Tabs() const;
  // Clicks the label of tab `index`.
  void ClickTab(int index);
  // The tab page of class T (the pages have no meta-object of their own, so findChild cannot
  // tell them apart).
  template <class T>
  T* Tab() const {
    for (QWidget* w : m_frame->findChildren<QWidget*>())
      if (auto* t = dynamic_cast<T*>(w)) return t;
    return nullptr;
  }

  QString Box(int id) const;  // a control of the unit page, as shown
  QWidget* Control(int id) const;

 private:
  CGuiHarness& m_h;
  Transport m_transport;
  std::unique_ptr<CSimServer> m_server;
  QPointer<gui::CSetupMain> m_frame;
  std::vector<std::string> m_written;
};

// The text a list shows: its entry, or the text it shows when none is selected.
QString Shown(const QComboBox* list);
// Chooses entry `index` with the keyboard, as a user would.
void Choose(QComboBox* list, int index);
void Click(QWidget* widget);
void TypeInto(QWidget* edit, const QString& text);  // replaces the edit's text by typing

}  // namespace cv::test
