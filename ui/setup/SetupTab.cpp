/*
 * Places a settings tab in its host and wires it to the engine: Create builds and binds the
 * controls, attaches the loop link, then runs OnInitDialog.
 */
#include "ui/setup/SetupTab.h"

namespace cv::gui {

CSetupTab::CSetupTab(const DialogTemplate& tmpl, CGuiContext& context) : m_template(tmpl), m_context(context) {
  hide();
}

CSetupTab::~CSetupTab() { m_link.Detach(); }

void CSetupTab::Create(QWidget& host, WindowId engineWindow, const CDialogUnits& units) {
  setParent(&host);
  hide();
  m_units = &units;
  m_engineWindow = engineWindow;
  m_controls = BuildControls(*this, m_template, units);
  MakeWhite(*this);
  OnBindControls(m_controls);
  m_link.Attach(m_context.loop, engineWindow, [this](const Message& msg) {
    OnEngineMessage(msg);
    if (m_watcher) m_watcher(msg);
  });
  // Runs last, so anything posted here travels over an attached link.
  OnInitDialog();
}

void CSetupTab::PostToFrame(unsigned id, WParam wParam, LParam lParam) const {
  m_context.loop.Post(m_engineWindow, id, wParam, lParam);
}

}  // namespace cv::gui
