#pragma once
// The Device Setup wizard's frame: the wizard frame with the setup engine, its serial link and
// its TCP/IP link. "Finish" is hidden; the wizard ends through "Done" or the close box.
#include "app/GuiContext.h"
#include "app/NewWizDialog.h"
#include "link/SerialLink.h"
#include "link/TcpLink.h"
#include "protocol/SupportLog.h"
#include "protocol/setup/SetupEngine.h"

namespace cv::gui {

class CSetupMain : public CNewWizDialog {
 public:
  static constexpr int kTemplateId = 141;
  static constexpr int kStatusId = 1038;

  explicit CSetupMain(CGuiContext& context, QWidget* parent = nullptr);
  ~CSetupMain() override;

  CSetupEngine& Engine() { return m_engine; }
  CGuiContext& Context() { return m_context; }
  // This run's conversation and status lines, kept in memory for "Save support log...".
  CSupportLog& SupportLog() { return m_supportLog; }

  void SetStatusText(const std::string& text) override;

 protected:
  void OnInitFrame() override;
  void OnFrameDestroy() override;

 private:
  CGuiContext& m_context;
  CSerialLink m_serial;
  CTcpLink m_tcp;
  CSupportLog m_supportLog;  // before the engine, whose trace feeds it
  CSetupEngine m_engine;
};

}  // namespace cv::gui
