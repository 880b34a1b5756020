#pragma once
// Where a wizard page keeps its TCP/IP connection dialog: one dialog at a time, opened over the
// page, deleted when it closes.
#include <QPointer>

#include "gui/GuiContext.h"
#include "msg/Message.h"
#include "ui/connection/TcpIpConnectionDlg.h"

namespace cv::gui {

class CConnectionDialogSlot {
 public:
  // Opens the dialog over page for the wizard whose engine is engineWindow, or brings the open
  // one forward. With announceTcpIp the engine is told first, through the page's window, that
  // the unit is now on TCP/IP: from then on it leaves the serial port alone, whether the dialog
  // connects or is cancelled, so an answer from a unit still on that port is never taken for the
  // TCP/IP unit's.
  void Open(CGuiContext& context, WindowId engineWindow, WindowId pageWindow, QWidget& page, bool portEditable,
            bool announceTcpIp);

  // The dialog while it is open.
  CTcpIpConnectionDlg* Dialog() const { return m_dialog; }

 private:
  QPointer<CTcpIpConnectionDlg> m_dialog;
};

}  // namespace cv::gui
