/*
 * Builds a wizard page's controls from its template and joins the page to the frame's message
 * loop. The frame calls Create the first time it activates the page. Create records the frame,
 * reparents and hides the page, builds and binds the controls, and joins the loop when the frame
 * has one. Messages go to OnEngineMessage, then to the watcher. OnInitDialog and OnPageCreated
 * follow. DestroyPageWindow leaves the loop and clears the state flags but keeps the controls.
 */
#include "gui/NewWizPage.h"

#include <QKeyEvent>

#include "gui/NewWizDialog.h"

namespace cv::gui {

CNewWizPage::CNewWizPage(const DialogTemplate& tmpl) : m_template(tmpl), m_templateId(tmpl.id) {
  hide();
}

CNewWizPage::~CNewWizPage() { m_link.Detach(); }

const CDialogUnits& CNewWizPage::Units() const { return m_frame->Units(); }

bool CNewWizPage::CreatePageWindow() {
  m_controls = BuildControls(*this, m_template, m_frame->Units());
  MakeWhite(*this);
  OnBindControls(m_controls);
  return true;
}

bool CNewWizPage::Create(CNewWizDialog& frame) {
  m_frame = &frame;
  setParent(&frame);
  hide();
  if (!CreatePageWindow()) return false;
  m_created = true;
  // Without a loop the page gets no window id, and Post, SetTimer and KillTimer do nothing.
  if (frame.Loop()) {
    m_link.Attach(*frame.Loop(), frame.EngineWindow(), [this](const Message& msg) {
      OnEngineMessage(msg);
      if (m_watcher) m_watcher(msg);
    });
  }
  OnInitDialog();
  return OnPageCreated();
}

void CNewWizPage::DestroyPageWindow() {
  m_link.Detach();
  hide();
  m_created = false;
  m_active = false;
}

void CNewWizPage::keyPressEvent(QKeyEvent* event) {
  // Accepting Escape keeps it from reaching the dialog, whose Escape handling would run the cancel
  // command.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace cv::gui
