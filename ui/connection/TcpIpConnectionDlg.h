#pragma once
// The small window in which the user gives a unit's IPv4 address (and, in the Device Setup
// wizard, its TCP port) and connects. It fills itself from the settings file, saves what was
// entered back into it, starts the attempt on the wizard frame's TCP/IP link and shows the
// progress until the frame reports the outcome; one second after "Connected" it closes itself
// with result 1.
//
// It talks to the wizard's engine only by posted messages: its loop window is owned by the
// engine's window, so the engine sees UM_REG_TCP_DIALOG and UM_TCP_ADDRESS in pre-translation and
// answers with UM_TCP_LINK and UM_TCP_CONNECT_OUTCOME.
//
// Run it with open() (window-modal, no nested event loop) and go on in its finished signal.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "gui/AccessibleControls.h"
#include "gui/DialogTemplate.h"
#include "gui/GuiContext.h"
#include "gui/LoopLink.h"
#include "link/Links.h"

namespace cv::gui {

class CIpAddressCtrl;

class CTcpIpConnectionDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 139;
  static constexpr int kAddressId = 1021;
  static constexpr int kPortId = 1009;
  static constexpr int kStatusId = 1024;
  static constexpr int kConnectId = 1019;
  static constexpr int kCancelId = 2;

  static constexpr unsigned kProgressTimer = 1;
  static constexpr unsigned kCloseTimer = 2;
  static constexpr unsigned kProgressPeriodMs = 500;
  static constexpr unsigned kClosePeriodMs = 1000;
  static constexpr int kDefaultPort = 23;

  static constexpr const char* kConnected = QT_TR_NOOP("Connected");
  static constexpr const char* kDisconnected = QT_TR_NOOP("Disconnected");

  struct Ui {
    CIpAddressCtrl* address;
    QLineEdit* port;
    CStatusLine* status;
    QPushButton* connectButton;
    QPushButton* cancel;
  };
  static const DialogTemplate& Template();
  static Ui Bind(const CControlMap& map);

  // engineWindow: the wizard engine's window (the frame's `Engine().Window()`); the dialog's own
  // loop window is owned by it, so the engine sees the dialog's posts in pre-translation.
  CTcpIpConnectionDlg(CGuiContext& context, WindowId engineWindow, QWidget* parent = nullptr);
  ~CTcpIpConnectionDlg() override;

  // Before it is shown; the setup wizard's unit page sets it. Without it the port is 23 and the
  // port saved in the settings file is left as it is.
  void SetPortEditable(bool editable);

  // Cancel, the close box and Escape: aborts an attempt in progress, else closes with 2.
  void reject() override;

  const CControlMap& Controls() const { return m_controls; }
  WindowId Window() const { return m_link.Window(); }

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void OnOpening();
  void OnConnect();
  void OnMessage(const Message& msg);
  void OnOutcome(bool connected);
  void OnProgressTick();
  void ShowStatus(const QString& text);
  void StopAttemptTimers();
  // The port typed in the port edit: its leading digits among the first five characters.
  int TypedPort() const;

  CGuiContext& m_context;
  WindowId m_engineWindow;
  CDialogUnits m_units;
  CControlMap m_controls;
  Ui m_ui;
  CLoopLink m_link;

  ITcpLink* m_tcp = nullptr;  // the frame's link, from UM_TCP_LINK
  int m_animationIndex = 0;
  int m_port = kDefaultPort;
  bool m_connecting = false;
  bool m_connected = false;
  bool m_portEditable = false;
  bool m_opened = false;
  // The address handed to the frame with UM_TCP_ADDRESS; the frame copies it when the message
  // reaches it, so it lives as long as the dialog and only ever holds a whole address.
  char m_addressText[16] = {};
};

}  // namespace cv::gui
