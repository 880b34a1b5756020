#include "ui/connection/ConnectionDialogSlot.h"

#include "msg/Messages.h"
#include "protocol/CommandTable.h"

namespace cv::gui {

void CConnectionDialogSlot::Open(CGuiContext& context, WindowId engineWindow, WindowId pageWindow, QWidget& page,
                                 bool portEditable, bool announceTcpIp) {
  if (announceTcpIp) context.loop.Post(pageWindow, UM_SET_LINK_TYPE, static_cast<WParam>(kLinkTcpIp));
  // A dialog just closed may not be deleted yet; only one still shown is brought forward.
  if (m_dialog && m_dialog->isVisible()) {
    m_dialog->raise();
    m_dialog->activateWindow();
    return;
  }
  m_dialog = new CTcpIpConnectionDlg(context, engineWindow, &page);
  m_dialog->SetPortEditable(portEditable);
  m_dialog->setAttribute(Qt::WA_DeleteOnClose);
  m_dialog->open();
}

}  // namespace cv::gui
