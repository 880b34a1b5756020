#pragma once
// One run of the setup engine for cvctl: the engine with a headless frame, unit page, tab host and
// tabs that register and request exactly as the wizard's pages do.
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "cli/CommandLine.h"
#include "cli/ExitCodes.h"
#include "cli/HeadlessWindows.h"
#include "protocol/settings/SettingsTabs.h"
#include "protocol/settings/TabValues.h"
#include "cli/UnitLinks.h"
#include "msg/qt/QtMessageLoop.h"
#include "protocol/StatusTexts.h"
#include "protocol/setup/SetupEngine.h"

namespace cv::cli {

class CSetupSession {
 public:
  CSetupSession(const CommandLine& cl, std::ostream& err);
  ~CSetupSession();
  CSetupSession(const CSetupSession&) = delete;
  CSetupSession& operator=(const CSetupSession&) = delete;

  // Finds the unit and reads its identity and clock. On failure error says why.
  ExitCode Connect(std::string& error);

  const UnitInfo& Unit() const { return m_unit; }
  // The unit answered as its boot loader: it runs no application firmware.
  bool InBootLoader() const { return m_engine.InBootLoader(); }
  TabValues& Values() { return m_values; }
  bool Cv3100() const;

  // Shows the tab (as the tab host would on a click) and waits until its values are read.
  ExitCode ReadTab(int tab, std::string& error);

  // Posts a request from the unit page (tab < 0) or a tab, then waits until done() holds.
  ExitCode Request(int tab, unsigned id, WParam wParam, LParam lParam,
                   const std::function<bool()>& done, std::string& error);
  // Posts a request as the page would, without waiting; for requests made while a notification
  // is being handled.
  void Post(int tab, unsigned id, WParam wParam, LParam lParam);

  // Called with the text of every sensor status notification while it is handled, after the
  // values have taken it; one call per reply frame. An empty function stops the calls.
  void OnSensorStatus(std::function<void(std::string_view)> handler) {
    m_onSensorStatus = std::move(handler);
  }

  // Waits until the engine is back in its idle state after a write whose acknowledgement
  // reaches only the engine.
  bool EngineIdle() const { return m_engine.State() == CSetupEngine::kStateIdle; }
  // The unit was told to restart (after new network settings) and the engine let it go.
  bool Restarting() const { return m_frame.Status().starts_with(kStatusRebootingPrefix); }

  // Waits for done() while the unit answers; kExitLinkLost when it is lost.
  ExitCode Wait(const std::function<bool()>& done, std::string& error, int timeoutMs = 30000);

 private:
  CHeadlessPage& TabPage(int tab);
  void OnPageMessage(const Message& msg);

  const CommandLine& m_cl;
  std::ostream& m_err;
  CQtMessageLoop m_loop;
  CWaiter m_waiter;
  CHeadlessFrame m_frame;
  UnitLinks m_links;
  CSetupEngine m_engine;
  CHeadlessPage m_unitPage;
  std::unique_ptr<CHeadlessPage> m_tabHost;
  std::unique_ptr<CHeadlessPage> m_tabs[7];
  std::unique_ptr<CTcpConnectDialog> m_dialog;

  std::function<void(std::string_view)> m_onSensorStatus;
  UnitInfo m_unit;
  TabValues m_values;
  int m_linkLost = 0;
  bool m_everConnected = false;
};

}  // namespace cv::cli
