#include "ui/download/DownloadMain.h"

#include <QMessageBox>

#include "protocol/StatusTexts.h"
#include "ui/download/AskBox.h"

#ifndef CV_VERSION
#define CV_VERSION "0"
#endif

namespace cv::gui {
namespace {

constexpr ControlSpec kControls[] = {
    {CNewWizDialog::kPlaceholderId, Ctl::kPlaceholder, "", 7, 7, 306, 198},
    {0, Ctl::kLabel, "Status : ", 14, 217, 0, 0, CDownloadMain::kStatusId},
    {CDownloadMain::kStatusId, Ctl::kLabel, "", 45, 217, 268, 8},
    {0, Ctl::kGroup, "", 7, 228, 306, 27},
    {CNewWizDialog::kBackId, Ctl::kButton, "< Back", 22, 237, 50, 14},
    {CNewWizDialog::kNextId, Ctl::kButton, "Next >", 79, 237, 50, 14},
    {CNewWizDialog::kFinishId, Ctl::kButton, "Finish", 142, 237, 50, 14},
    {CNewWizDialog::kCancelId, Ctl::kButton, "Cancel", 257, 237, 50, 14},
};
constexpr DialogTemplate kTemplate{CDownloadMain::kTemplateId, CDownloadMain::kCaption, 320, 259, kControls};

}  // namespace

CDownloadMain::CDownloadMain(CGuiContext& context, QWidget* parent)
    : CNewWizDialog(kTemplate, kStatusId, parent),
      m_context(context),
      m_supportLog(std::string("cvmanager ") + CV_VERSION),
      m_engine(context.loop, *this, m_serial, m_tcp, context.ports) {
  m_engine.SetTraceHook(m_supportLog.Hook());
}

CDownloadMain::~CDownloadMain() {
  DestroyPages();
  EndTransfer();
  m_engine.Stop();
}

void CDownloadMain::OnInitFrame() {
  m_engine.Start();
  SetEngine(&m_context.loop, m_engine.Window());
  CNewWizDialog::OnInitFrame();
}

void CDownloadMain::OnFrameDestroy() {
  EndTransfer();
  m_engine.Stop();
}

void CDownloadMain::CancelCommand() {
  if (!m_transferRunning) {
    done(0);
    return;
  }
  if (m_stopQuestion) {
    m_stopQuestion->raise();
    m_stopQuestion->activateWindow();
    return;
  }
  m_stopQuestion = AskAsync(this, QString::fromLatin1(kCaption), QString::fromLatin1(kStopQuestion),
                            QString::fromLatin1(kStopAnswer), QString::fromLatin1(kKeepAnswer), [this] { done(0); });
}

void CDownloadMain::SetSleepLockBus(const QDBusConnection& bus) {
  if (m_sleepLock && m_sleepLock->Held()) return;
  m_sleepLock = std::make_unique<CSleepInhibitor>(bus);
}

void CDownloadMain::OnTransferStarted() {
  if (m_transferRunning) return;
  m_transferRunning = true;
  if (!m_sleepLock) m_sleepLock = std::make_unique<CSleepInhibitor>();
  // Without logind (no system bus, a container) the transfer simply runs without the lock.
  m_sleepLock->Acquire(QStringLiteral("Corvane Device Manager"), QStringLiteral("Firmware update in progress"));
}

void CDownloadMain::EndTransfer() {
  m_transferRunning = false;
  if (m_sleepLock) m_sleepLock->Release();
  // A question about a run that has ended no longer means anything.
  if (m_stopQuestion) m_stopQuestion->close();
}

void CDownloadMain::SetStatusText(const std::string& text) {
  CNewWizDialog::SetStatusText(text);
  m_supportLog.Status(text);
  // The watchdog and a lost link both end a run with this text.
  if (m_transferRunning && text == kStatusDisconnected) EndTransfer();
}

void CDownloadMain::EnableFinish(bool enable) {
  CNewWizDialog::EnableFinish(enable);
  // Finish comes back only when the unit has taken the new firmware.
  if (m_transferRunning && enable) EndTransfer();
}

}  // namespace cv::gui
