#pragma once
// A wizard frame that owns its engine: the engine's serial link and TCP/IP link, the run's
// support log, and the hand-over of the engine's window to the pages. The engine starts when the
// frame is first shown and stops (closing the port and the socket) when the frame ends, however
// it ends; every status line the engine reports also goes into the support log.
//
// TEngine is constructed as TEngine(loop, frame, serial link, TCP/IP link, port table) and
// offers Start(), Stop(), Window() and SetTraceHook().
#include <string>

#include "ProgramVersion.h"
#include "gui/GuiContext.h"
#include "gui/NewWizDialog.h"
#include "link/SerialLink.h"
#include "link/TcpLink.h"
#include "protocol/SupportLog.h"

namespace cv::gui {

template <class TEngine>
class CEngineFrame : public CNewWizDialog {
 public:
  CEngineFrame(const DialogTemplate& tmpl, int statusId, CGuiContext& context, QWidget* parent)
      : CNewWizDialog(tmpl, statusId, parent),
        m_context(context),
        m_supportLog(std::string("cvmanager ") + kProgramVersion),
        m_engine(context.loop, *this, m_serial, m_tcp, context.ports) {
    m_engine.SetTraceHook(m_supportLog.Hook());
  }
  // Frames that add to OnFrameDestroy call DestroyPages() in their own destructor first.
  ~CEngineFrame() override {
    DestroyPages();
    m_engine.Stop();
  }

  TEngine& Engine() { return m_engine; }
  CGuiContext& Context() { return m_context; }
  // This run's conversation, status lines and progress, kept in memory for "Save support log...".
  CSupportLog& SupportLog() { return m_supportLog; }

  void SetStatusText(const std::string& text) override {
    CNewWizDialog::SetStatusText(text);
    m_supportLog.Status(text);
  }

 protected:
  void OnInitFrame() override {
    m_engine.Start();
    SetEngine(&m_context.loop, m_engine.Window());
    CNewWizDialog::OnInitFrame();
  }
  void OnFrameDestroy() override { m_engine.Stop(); }

 private:
  CGuiContext& m_context;
  CSerialLink m_serial;
  CTcpLink m_tcp;
  CSupportLog m_supportLog;  // before the engine, whose trace feeds it
  TEngine m_engine;
};

}  // namespace cv::gui
