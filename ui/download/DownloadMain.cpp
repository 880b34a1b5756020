#include "ui/download/DownloadMain.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "protocol/StatusTexts.h"
#include "ui/download/AskBox.h"

namespace cv::gui {
namespace {

constexpr ControlSpec kControls[] = {
    {CNewWizDialog::kPlaceholderId, Ctl::kPlaceholder, "", 7, 7, 306, 198},
    {0, Ctl::kLabel, QT_TRANSLATE_NOOP("Window", "Status : "), 14, 217, 0, 0, CDownloadMain::kStatusId},
    {CDownloadMain::kStatusId, Ctl::kStatus, "", 45, 217, 268, 8},
    {0, Ctl::kGroup, "", 7, 228, 306, 27},
    {CNewWizDialog::kBackId, Ctl::kButton, QT_TRANSLATE_NOOP("Window", "< Back"), 22, 237, 50, 14},
    {CNewWizDialog::kNextId, Ctl::kButton, QT_TRANSLATE_NOOP("Window", "Next >"), 79, 237, 50, 14},
    {CNewWizDialog::kFinishId, Ctl::kButton, QT_TRANSLATE_NOOP("Window", "Finish"), 142, 237, 50, 14},
    {CNewWizDialog::kCancelId, Ctl::kButton, QT_TRANSLATE_NOOP("Window", "Cancel"), 257, 237, 50, 14},
};
constexpr DialogTemplate kTemplate{CDownloadMain::kTemplateId, CDownloadMain::kCaption, 320, 259, kControls};

}  // namespace

const DialogTemplate& CDownloadMain::Template() { return kTemplate; }

CDownloadMain::CDownloadMain(CGuiContext& context, QWidget* parent)
    : CEngineFrame(kTemplate, kStatusId, context, parent) {}

CDownloadMain::~CDownloadMain() {
  DestroyPages();
  EndTransfer();
}

void CDownloadMain::OnFrameDestroy() {
  EndTransfer();
  CEngineFrame::OnFrameDestroy();
}

void CDownloadMain::CancelCommand() {
  if (m_returning) return;  // the wizard closes by itself once the unit has answered
  if (!m_transferRunning) {
    LeaveUnitAndClose();
    return;
  }
  if (m_stopQuestion) {
    m_stopQuestion->raise();
    m_stopQuestion->activateWindow();
    return;
  }
  m_stopQuestion = AskAsync(this, tr(kCaption), tr(kStopQuestion), tr(kStopAnswer), tr(kKeepAnswer), [this] { LeaveUnitAndClose(); });
}

void CDownloadMain::LeaveUnitAndClose() {
  if (Engine().GiveUp() != CFirmwareEngine::Leave::kReturning) {
    done(0);
    return;
  }
  m_returning = true;
  EndTransfer();
  EnableBack(false);
  EnableNext(false);
  EnableFinish(false);
  if (QPushButton* cancel = Button(kCancelId)) cancel->setEnabled(false);
}

void CDownloadMain::SetSleepLockBus(const QDBusConnection& bus) {
  if (m_sleepLock && m_sleepLock->Held()) return;
  m_sleepLock = std::make_unique<CSleepInhibitor>(bus);
}

void CDownloadMain::OnTransferStarted() {
  if (m_transferRunning) return;
  m_transferRunning = true;
  if (!m_sleepLock) m_sleepLock = std::make_unique<CSleepInhibitor>();
  // Asked for without waiting: a slow or hung logind never holds up the transfer, and without
  // logind (no system bus, a container) the transfer simply runs without the lock.
  m_sleepLock->Request(QStringLiteral("Corvane Device Manager"), QStringLiteral("Firmware update in progress"));
}

void CDownloadMain::EndTransfer() {
  m_transferRunning = false;
  if (m_sleepLock) m_sleepLock->Release();
  // A question about a run that has ended no longer means anything.
  if (m_stopQuestion) m_stopQuestion->close();
}

void CDownloadMain::SetStatusText(const std::string& text) {
  CEngineFrame::SetStatusText(text);
  using Outcome = CFirmwareEngine::ReturnOutcome;
  const Outcome returned = Engine().ReturnState();
  if (m_returning && !m_closing && (returned == Outcome::kReturned || returned == Outcome::kFailed)) {
    m_closing = true;  // the outcome stays on the status line for a moment
    QTimer::singleShot(kReturnShownMs, this, [this] { done(0); });
  }
  // The watchdog and a lost link both end a run with this text.
  if (m_transferRunning && text == kStatusDisconnected) EndTransfer();
}

void CDownloadMain::EnableFinish(bool enable) {
  CEngineFrame::EnableFinish(enable);
  // Finish comes back only when the unit has taken the new firmware.
  if (m_transferRunning && enable) EndTransfer();
  if (enable && Engine().Completed()) {
    // Nothing is left to cancel: the unit runs its new firmware and Enter ends the wizard.
    if (QPushButton* cancel = Button(kCancelId)) cancel->setEnabled(false);
    if (QPushButton* finish = Button(kFinishId)) {
      finish->setDefault(true);
      finish->setFocus();
    }
  }
}

}  // namespace cv::gui
