/*
 * Drives the last wizard page from engine messages. Setting up the page resets it, writes the
 * start line, marks the transfer as requested and registers the page with the engine. The start
 * message brings the block count and the image size, and starts the clock. Each progress message
 * moves the bar, may log a percentage line and redraws the rate line. The finish message fills the
 * bar and adds the unit's version, and every log line goes both to the page and to the frame's
 * support log.
 */
#include "ui/download/DownloadSub3.h"

#include <QTextCursor>

#include "msg/Messages.h"
#include "protocol/firmware/TransferProgress.h"
#include "ui/common/SupportLogMenu.h"
#include "ui/common/UnitText.h"
#include "ui/download/DownloadMain.h"

namespace cv::gui {
namespace {

using Page = CDownloadSub3;

constexpr ControlSpec kControls[] = {
    {0, Ctl::kPicture, ":/art/page-progress.svg", 4, 8, 72, 182},
    {Page::kTitleId, Ctl::kTitle, QT_TRANSLATE_NOOP("Window", "Last Step : Firmware Download"), 84, 6, 216, 14},
    {0, Ctl::kGroup, QT_TRANSLATE_NOOP("Window", "Firmware Download Progress"), 84, 26, 216, 48},
    {Page::kBarId, Ctl::kProgress, "", 92, 40, 200, 12},
    {Page::kRateId, Ctl::kStatus, "", 92, 58, 200, 9},
    {0, Ctl::kGroup, QT_TRANSLATE_NOOP("Window", "Firmware Download Status"), 84, 80, 216, 110},
    {Page::kLogId, Ctl::kLog, "", 92, 93, 200, 90},
};
constexpr DialogTemplate kTemplate{Page::kTemplateId, "", 306, 198, kControls};

// The control breaks lines at LF alone; a CR of its own would make an empty paragraph.
QString Shown(const std::string& text) {
  // Latin-1 turns each byte into exactly one character, so no byte of an engine line is lost or
  // merged; "a\r\nb" becomes "a\nb", while a lone CR is left as it is.
  QString shown = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return shown;
}

}  // namespace

const DialogTemplate& CDownloadSub3::Template() { return kTemplate; }

CDownloadSub3::CDownloadSub3() : CNewWizPage(kTemplate) {}

void CDownloadSub3::OnInitDialog() {
  m_ui.bar->setRange(0, 100);
  m_ui.bar->setValue(0);
  m_ui.bar->setAccessibleName(tr("Firmware Download Progress"));
  m_ui.log->setAccessibleName(tr("Firmware Download Status"));
  AddSupportLogMenu(this, [this]() -> CSupportLog* {
    auto* frame = qobject_cast<CDownloadMain*>(Frame());
    return frame ? &frame->SupportLog() : nullptr;
  }, m_ui.log);
  m_totalBlocks = 0;
  m_loggedPercent = -1;
  m_log.clear();
  AppendLog(kStartLine);
  // From here on the file page's image and texts are the ones being sent.
  if (auto* frame = qobject_cast<CDownloadMain*>(Frame())) frame->OnTransferRequested();
  Post(UM_REG_DOWNLOAD_PAGE3, Window());
}

void CDownloadSub3::OnEngineMessage(const Message& msg) {
  switch (msg.id) {
    case UM_TRANSFER_START: {
      const int total = static_cast<int>(msg.wParam);
      m_totalBlocks = total;
      m_loggedPercent = -1;
      // A count of 0 still gets a range of 0 to 1, since a 0 to 0 range turns the bar into a busy
      // indicator.
      m_ui.bar->setRange(0, total > 0 ? total : 1);
      m_ui.bar->setValue(0);
      m_totalBytes = m_imageBytes ? m_imageBytes() : 0;
      m_clock.start();
      ShowRate(0);
      if (auto* frame = qobject_cast<CDownloadMain*>(Frame())) frame->OnTransferStarted();
      break;
    }
    case UM_TRANSFER_PROGRESS: {
      const int blocks = static_cast<int>(msg.wParam);
      m_ui.bar->setValue(std::min(blocks, m_ui.bar->maximum()));
      const std::string line = ProgressLine(blocks, m_totalBlocks, static_cast<long>(msg.lParam), m_loggedPercent);
      if (!line.empty()) AppendLog(line);
      // The last block is announced with 0 bytes: everything has gone.
      const bool last = m_totalBlocks > 0 && blocks >= m_totalBlocks;
      const long sent = static_cast<long>(msg.lParam);
      // With 10 blocks, the tenth arrives with 0 bytes, so the total is shown and the rate text
      // takes its "sent in" form; before that the bytes are capped at the total when it is known.
      ShowRate(last ? m_totalBytes : (m_totalBytes > 0 ? std::min(sent, m_totalBytes) : sent));
      break;
    }
    case UM_LOG_LINE:
      AppendLog(std::string(ReplyText(msg.wParam)));
      break;
    case UM_UPDATE_FINISHED:
      ShowFinished(ReplyText(msg.wParam));
      break;
    default:
      break;
  }
}

void CDownloadSub3::AppendLog(const std::string& text) {
  m_log += text;
  // The support log keeps the page's lines among the conversation they came from.
  if (auto* frame = qobject_cast<CDownloadMain*>(Frame())) frame->SupportLog().Status(text);
  QPlainTextEdit* log = m_ui.log;
  // Moving the cursor to the end first makes the text land after the last line even when the user
  // has clicked elsewhere in the log; the view then follows it.
  QTextCursor cursor = log->textCursor();
  cursor.movePosition(QTextCursor::End);
  log->setTextCursor(cursor);
  log->ensureCursorVisible();
  log->insertPlainText(Shown(text));
  log->ensureCursorVisible();
}

void CDownloadSub3::ShowFinished(std::string_view version) {
  m_ui.bar->setValue(m_ui.bar->maximum());
  m_ui.bar->setFormat(QStringLiteral("%p%"));
  m_ui.bar->setTextVisible(true);
  // The rate line has said how long the image took since its last block; that stays beside the
  // version.
  const QString sent = m_ui.rate->text();
  // "65536 bytes sent in 0:12" becomes "Unit now runs " plus the version text, then "; 65536 bytes
  // sent in 0:12"; an empty version keeps the rate line unchanged.
  m_ui.rate->SetText(version.empty() ? sent : tr("Unit now runs %1; %2").arg(VersionText(version), sent));
}

void CDownloadSub3::ShowRate(long bytesDone) {
  // Before the start message the clock is invalid and 0 seconds are used, which gives the
  // bytes-only form.
  const double seconds = m_clock.isValid() ? m_clock.elapsed() / 1000.0 : 0.0;
  m_ui.rate->SetText(QString::fromStdString(TransferRateText(bytesDone, m_totalBytes, seconds)));
}

}  // namespace cv::gui
