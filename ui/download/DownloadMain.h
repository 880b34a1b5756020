#pragma once
// The Firmware Download wizard's frame: the wizard frame with the firmware update engine, its
// serial link and its TCP/IP link. The engine starts when the frame is first shown and stops
// (closing the port and the socket) when the frame ends, however it ends.
//
// While the image is being sent the frame keeps the computer from suspending, and closing the
// wizard (Cancel, the close box, Escape, the main window closing) first asks whether to stop.
#include <QDBusConnection>
#include <QMessageBox>
#include <QPointer>
#include <memory>

#include "power/SleepInhibitor.h"
#include "protocol/firmware/FirmwareEngine.h"
#include "ui/common/EngineFrame.h"

namespace cv::gui {

class CDownloadMain : public CEngineFrame<CFirmwareEngine> {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 129;
  static constexpr int kStatusId = 1039;
  static constexpr const char* kCaption = QT_TR_NOOP("Firmware Download Wizard");
  static constexpr const char* kStopQuestion =
      QT_TR_NOOP("The firmware update is still running. Stop it and close the wizard?\n\n"
                 "The unit then stays in its boot loader until the update is run again.");
  static constexpr const char* kStopAnswer = QT_TR_NOOP("Stop and Close");
  static constexpr const char* kKeepAnswer = QT_TR_NOOP("Keep Running");

  static const DialogTemplate& Template();

  explicit CDownloadMain(CGuiContext& context, QWidget* parent = nullptr);
  ~CDownloadMain() override;

  // Cancel ends the wizard at once with result 0, unless a transfer is running: then the user
  // is asked first, and the run goes on unless they choose to stop it. A unit this wizard sent
  // to its boot loader, with no download asked for yet, is first sent back to its application:
  // the wizard then waits (its buttons disabled) and closes by itself once the status line has
  // said how that ended.
  void CancelCommand() override;
  bool Returning() const { return m_returning; }
  // How long the outcome of the return stays on screen before the wizard closes.
  static constexpr int kReturnShownMs = 1500;

  // The progress page exists: the transfer of page 2's image is under way from now on, so the
  // file page may no longer replace the image or its texts.
  void OnTransferRequested() { m_transferRequested = true; }
  bool TransferRequested() const { return m_transferRequested; }
  // The engine has started sending (its transfer start reached the progress page).
  void OnTransferStarted();
  // From the transfer start until completion, the watchdog, a lost link or the frame's end.
  bool TransferRunning() const { return m_transferRunning; }

  // The sleep lock is taken from logind on this bus (tests give a private one); before the run.
  void SetSleepLockBus(const QDBusConnection& bus);
  bool SleepLockHeld() const { return m_sleepLock && m_sleepLock->Held(); }

  // IWizardFrame: the engine's reports also tell the frame when a run ends.
  void SetStatusText(const std::string& text) override;
  void EnableFinish(bool enable) override;

 protected:
  void OnFrameDestroy() override;

 private:
  void EndTransfer();
  // Ends the wizard, first returning the unit to its application where that is due.
  void LeaveUnitAndClose();

  std::unique_ptr<CSleepInhibitor> m_sleepLock;
  QPointer<QMessageBox> m_stopQuestion;
  bool m_transferRequested = false;
  bool m_transferRunning = false;
  bool m_returning = false;
  bool m_closing = false;
};

}  // namespace cv::gui
