#pragma once
// The Firmware Download wizard's frame: the wizard frame with the firmware update engine, its
// serial link and its TCP/IP link. The engine starts when the frame is first shown and stops
// (closing the port and the socket) when the frame ends, however it ends.
#include "app/GuiContext.h"
#include "app/NewWizDialog.h"
#include "link/SerialLink.h"
#include "link/TcpLink.h"
#include "protocol/firmware/FirmwareEngine.h"

namespace cv::gui {

class CDownloadMain : public CNewWizDialog {
 public:
  static constexpr int kTemplateId = 129;
  static constexpr int kStatusId = 1039;

  explicit CDownloadMain(CGuiContext& context, QWidget* parent = nullptr);
  ~CDownloadMain() override;

  CFirmwareEngine& Engine() { return m_engine; }
  CGuiContext& Context() { return m_context; }

  // Cancel ends the wizard at once with result 0, whatever step runs.
  void CancelCommand() override;

 protected:
  void OnInitFrame() override;
  void OnFrameDestroy() override;

 private:
  CGuiContext& m_context;
  CSerialLink m_serial;
  CTcpLink m_tcp;
  CFirmwareEngine m_engine;
};

}  // namespace cv::gui
