#pragma once
// The settings tabs of the Device Setup wizard's second page: three tabs for a CV3100 (TCP/IP,
// ZigBee RS232, Status), seven for every other unit. Each tab page is built from its template
// when the set is built, joins the message loop under the setup engine's window, and lives
// (shown or hidden, keeping what it shows) until the wizard ends. All pages share the display
// area below the tab labels.
//
// The engine knows the tabs by the seven-tab numbering (0 TCP/IP ... 6 Status) whatever the set:
// the Status tab of the three-tab set is tab 6 to it.
#include <QTabWidget>
#include <array>

#include "gui/DialogUnits.h"
#include "gui/GuiContext.h"
#include "ui/setup/SetupTab.h"

namespace cv::gui {

class CMainTabCtrl final : public QTabWidget {
  Q_OBJECT

 public:
  static constexpr int kMaxTabs = 7;

  CMainTabCtrl(CGuiContext& context, WindowId engineWindow, const CDialogUnits& units, QWidget* parent);

  // Builds the set (3 or 7 tabs) once: each page is made by the tab factory, created with the
  // engine's window as owner (it registers itself) and shown in its tab. Reports nothing to the
  // engine; the first tab is shown.
  void BuildTabs(int count);
  // Shows the page of tab `index` in place of the current one, without telling the engine.
  void SelectTab(int index);

  int Count() const { return m_count; }
  int Current() const { return m_current; }
  // The number the engine knows tab `index` by.
  int EngineNumber(int index) const;
  CSetupTab* Page(int index) const;

  // Tells the engine which tab is shown, as a tab change does.
  void ReportCurrent() const;
  // Every tab leaves the message loop; the engine is about to stop.
  void DetachTabs();

 private:
  void OnCurrentChanged(int index);

  CGuiContext& m_context;
  WindowId m_engineWindow;
  const CDialogUnits& m_units;
  int m_count = 0;
  int m_current = 0;
  std::array<int, kMaxTabs> m_numbers{};  // each tab's number to the engine
  std::array<CSetupTab*, kMaxTabs> m_pages{};  // owned by the tab widget's page stack
  bool m_selecting = false;  // a change made by the program, not by the user
};

}  // namespace cv::gui
