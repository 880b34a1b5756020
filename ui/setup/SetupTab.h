#pragma once
// One settings tab of the Device Setup wizard: a child window of the tab host, built from its
// template when the host builds its tab set, then kept (hidden or shown) until the wizard ends.
// A tab talks to the setup engine only by posted messages: to its own window (the engine,
// which owns it, sees them on their way) or straight to the engine's window.
#include <QWidget>

#include "gui/DialogTemplate.h"
#include "gui/GuiContext.h"
#include "gui/LoopLink.h"

namespace cv::gui {

class CSetupTab : public QWidget {
  Q_OBJECT

 public:
  CSetupTab(const DialogTemplate& tmpl, CGuiContext& context);
  ~CSetupTab() override;

  // Builds the controls as a child of host, joins the loop under the engine's window and runs
  // OnInitDialog (where the tab posts its registration).
  void Create(QWidget& host, WindowId engineWindow, const CDialogUnits& units);
  // Leaves the loop; the engine is about to stop.
  void Detach() { m_link.Detach(); }

  int TemplateId() const { return m_template.id; }
  WindowId Window() const { return m_link.Window(); }
  // The tab's controls by their template ids (tests and tools); tab code uses its typed
  // controls, bound in OnBindControls.
  const CControlMap& Controls() const { return m_controls; }

  // Sees every message the tab is handed, after the tab has handled it (a reply text is only
  // valid during the call).
  void WatchMessages(CLoopLink::Handler watcher) { m_watcher = std::move(watcher); }
  // Posts a request as the tab's own, for a tool that works the tab's requests.
  void PostRequest(unsigned id, WParam wParam = 0, LParam lParam = 0) const { Post(id, wParam, lParam); }

 protected:
  // The controls have just been built: the tab binds its typed controls here, once.
  virtual void OnBindControls(const CControlMap& /*controls*/) {}
  virtual void OnInitDialog() {}
  virtual void OnEngineMessage(const Message& /*msg*/) {}

  void Post(unsigned id, WParam wParam = 0, LParam lParam = 0) const { m_link.Post(id, wParam, lParam); }
  void PostToFrame(unsigned id, WParam wParam = 0, LParam lParam = 0) const;
  void SetTimer(unsigned timerId, unsigned periodMs) const { m_link.SetTimer(timerId, periodMs); }
  void KillTimer(unsigned timerId) const { m_link.KillTimer(timerId); }
  CGuiContext& Context() const { return m_context; }
  const CDialogUnits& Units() const { return *m_units; }

 private:
  const DialogTemplate& m_template;
  CGuiContext& m_context;
  const CDialogUnits* m_units = nullptr;
  WindowId m_engineWindow = 0;
  CControlMap m_controls;
  CLoopLink m_link;
  CLoopLink::Handler m_watcher;
};

}  // namespace cv::gui
