#pragma once
// One page of a wizard: a child window built from its template the first time the frame shows
// it, then only hidden and shown again, so it keeps its controls and their contents while the
// user moves back and forth. Pages talk to their engine only by posted messages: a page is a
// window of the message loop owned by the engine's window.
#include <QWidget>

#include "gui/DialogTemplate.h"
#include "gui/LoopLink.h"

namespace cv::gui {

class CNewWizDialog;

class CNewWizPage : public QWidget {
  Q_OBJECT

 public:
  explicit CNewWizPage(const DialogTemplate& tmpl);
  ~CNewWizPage() override;

  int TemplateId() const { return m_templateId; }
  bool Created() const { return m_created; }
  bool Active() const { return m_active; }

  // The wizard's hooks, called by the frame (see CNewWizDialog). -1 refuses a move, 0 goes to
  // the neighbouring page, another value is the template id of the page to jump to.
  virtual bool OnPageCreated() { return true; }
  virtual void OnPageDestroy() {}
  virtual bool OnPageLeave() { return true; }
  virtual void OnPageEnter() {}
  virtual bool CanCancel() { return true; }
  virtual int OnBack() { return 0; }
  virtual int OnNext() { return 0; }
  virtual bool OnFinish() { return true; }

  // The page's place in the message loop (valid once created in a frame with an engine).
  WindowId Window() const { return m_link.Window(); }
  // The page's controls by their template ids (tests and tools); page code uses its typed
  // controls, bound in OnBindControls.
  const CControlMap& Controls() const { return m_controls; }

  // Sees every message the page is handed, after the page has handled it (a tool that reads
  // what the engine tells the page; a reply text is only valid during the call).
  void WatchMessages(CLoopLink::Handler watcher) { m_watcher = std::move(watcher); }
  // Posts a request as the page's own, for a tool that works the page's requests.
  void PostRequest(unsigned id, WParam wParam = 0, LParam lParam = 0) const { Post(id, wParam, lParam); }

 protected:
  // The page's controls have just been built: the page binds its typed controls here, once.
  virtual void OnBindControls(const CControlMap& /*controls*/) {}
  // The page's initialisation: its controls exist and it is in the loop. Pages fill their
  // controls and post their registration here.
  virtual void OnInitDialog() {}
  // A message posted to the page's window (the engine's notifications).
  virtual void OnEngineMessage(const Message& /*msg*/) {}
  // Makes the page's window; false when it cannot be made (the frame then refuses the move).
  virtual bool CreatePageWindow();

  CNewWizDialog* Frame() const { return m_frame; }
  const CDialogUnits& Units() const;
  void Post(unsigned id, WParam wParam = 0, LParam lParam = 0) const { m_link.Post(id, wParam, lParam); }
  void SetTimer(unsigned timerId, unsigned periodMs) const { m_link.SetTimer(timerId, periodMs); }
  void KillTimer(unsigned timerId) const { m_link.KillTimer(timerId); }
  IMessageLoop* Loop() const { return m_link.Loop(); }

  // Escape on a page is ignored; it never cancels the wizard.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  friend class CNewWizDialog;
  bool Create(CNewWizDialog& frame);
  void DestroyPageWindow();

  const DialogTemplate& m_template;
  int m_templateId;
  bool m_created = false;
  bool m_active = false;
  CNewWizDialog* m_frame = nullptr;
  CControlMap m_controls;
  CLoopLink m_link;
  CLoopLink::Handler m_watcher;
};

}  // namespace cv::gui
