// The last phase of the firmware engine: asking the boot loader for the download, the block
// transfer's hand-over and hand-back, writing the new version and release date, starting the
// application, and the receive watchdog that ends a run when the unit falls silent.
#include <cstdio>
#include <cstring>

#include "msg/Messages.h"
#include "protocol/CommandTable.h"
#include "protocol/StatusTexts.h"
#include "protocol/firmware/FirmwareEngine.h"

namespace cv {
namespace {

constexpr unsigned kRunPeriodMs = 50;
constexpr unsigned kWatchdogPeriodMs = 100;
// Widths of the version and release-date fields of a firmware file header.
constexpr std::size_t kVersionChars = 4;
constexpr std::size_t kDateChars = 10;

// "(Mnemonic<value>)". The value comes from a firmware file; characters that would end the
// value or the frame, or start another command, are left out so that the file can only ever
// change the value written, never the command.
std::size_t FormatSaveCommand(char (&out)[50], const char* mnemonic, const char* value,
                              std::size_t maxChars) {
  char clean[16] = {};
  std::size_t used = 0;
  for (std::size_t i = 0; value != nullptr && i < maxChars && value[i] != '\0'; ++i) {
    const char c = value[i];
    const bool printable = c >= ' ' && c < 0x7F;
    if (!printable || std::strchr("()<>[]", c) != nullptr) continue;
    clean[used++] = c;
  }
  const int n = std::snprintf(out, sizeof out, "(%s<%s>)", mnemonic, clean);
  return n < 0 ? 0 : static_cast<std::size_t>(n);
}

}  // namespace

void CFirmwareEngine::StartDownloadRun() {
  m_frame.EnableBack(false);
  m_frame.EnableFinish(false);
  KillTimer(kConversationTimer);
  if (!m_imageLoaded) {
    // Nothing to stream: sending whole blocks of padding would overwrite the unit's firmware.
    PostToPage(kPage3, UM_LOG_LINE, PassReplyText(kNoImageLine.data()));
    return;
  }
  m_runStarted = true;
  PostToPage(kPage3, UM_TRANSFER_START, static_cast<WParam>(m_blockCount));
  m_downloadStep = 1;
  SetTimer(kDownloadTimer, kRunPeriodMs);
  m_watchdog = kWatchdogReload;
  SetTimer(kWatchdogTimer, kWatchdogPeriodMs);
}

void CFirmwareEngine::OnDownloadTick() {
  if (m_downloadStep == 1) {
    m_expected = kExpectDownload;
    m_waitCounter = 0;
    // The run can start while page 2's reads are still going (Next is enabled as soon as an
    // image arrives while connected). A read's reply taken just before would leave the flag set,
    // and step 2 would take it for the boot loader's "OKAY" and send "S" to a boot loader that
    // has not accepted the download.
    m_replyFlag = false;
    m_downloadStep = 2;
    m_downloadRequested = true;
    Send(PlainCommand(kDownFW));
    return;
  }
  if (const Wait wait = AwaitReply(); wait != Wait::kReplied) {
    if (wait == Wait::kTimedOut) {
      LoseLink();
      KillTimer(kDownloadTimer);
      SetTimer(kConversationTimer, kRunPeriodMs);
    }
    return;
  }
  m_expected = kExpectIdentity;
  m_receiveMode = 2;
  KillTimer(kDownloadTimer);
  m_transfer.Start(m_image, m_imageSize, m_blockCount);
}

void CFirmwareEngine::TransferWrite(const std::uint8_t* data, std::size_t length) {
  if (m_linkType == kLinkTcpIp) {
    m_tcp.Send(data, length);
  } else {
    m_serial.Write(data, static_cast<std::uint32_t>(length));
  }
}

void CFirmwareEngine::TransferBlockAccepted(int blocksDone, int byteOffset) {
  PostToPage(kPage3, UM_TRANSFER_PROGRESS, static_cast<WParam>(blocksDone), byteOffset);
}

void CFirmwareEngine::TransferFinished() {
  m_collector.Reset();
  m_receiveMode = 1;
  m_finishStep = 1;
  SetTimer(kFinishTimer, kRunPeriodMs);
}

void CFirmwareEngine::OnFinishTick() {
  char command[50];
  if (m_finishStep == 1) {
    const std::size_t length = FormatSaveCommand(command, "SaveAV", m_versionText, kVersionChars);
    // What the unit is told is its version, as the end of the run shows it.
    const std::string_view sent(command, length);
    const std::size_t open = sent.find('<');
    const std::size_t close = sent.rfind('>');
    m_writtenVersion = open < close && close != std::string_view::npos
                           ? std::string(sent.substr(open + 1, close - open - 1))
                           : std::string();
    m_waitCounter = 0;
    m_replyFlag = false;
    m_finishStep = 2;
    m_expected = kExpectSaveVersion;
    Send({command, length});
    return;
  }
  if (const Wait wait = AwaitReply(); wait != Wait::kReplied) {
    if (wait == Wait::kTimedOut) {
      LoseLink();
      m_frame.EnableBack(true);
      KillTimer(kFinishTimer);
      SetTimer(kConversationTimer, kRunPeriodMs);
    }
    return;
  }
  switch (m_finishStep) {
    case 2: {
      const std::size_t length = FormatSaveCommand(command, "SaveRD", m_dateText, kDateChars);
      m_finishStep = 3;
      m_expected = kExpectSaveDate;
      Send({command, length});
      break;
    }
    case 3:
      m_finishStep = 4;
      m_expected = kExpectJumpApp;
      Send(PlainCommand(kJumpAP));
      break;
    default:
      KillTimer(kWatchdogTimer);
      m_completed = true;
      m_updateDone = true;
      if (m_serialOpen) m_serial.Close();
      if (m_tcpOpen || m_tcp.IsOpen() || m_tcp.IsReceiving()) m_tcp.Close();
      PostToPage(kPage3, UM_LOG_LINE, PassReplyText(kCompletedLine.data()));
      PostToPage(kPage3, UM_UPDATE_FINISHED, PassReplyText(m_writtenVersion.c_str()));
      m_connected = m_serialOpen = m_tcpOpen = false;
      m_expected = kExpectIdentity;
      m_frame.SetStatusText(std::string(kStatusCompleted));
      m_frame.EnableFinish(true);
      KillTimer(kFinishTimer);
      break;
  }
}

void CFirmwareEngine::OnWatchdogTick() {
  if (m_watchdog > 0) {
    --m_watchdog;
    return;
  }
  if (m_completed) return;
  PostToPage(kPage3, UM_LOG_LINE, PassReplyText(kWatchdogLine.data()));
  CloseLink();
  m_frame.SetStatusText(std::string(kStatusDisconnected));
  m_state = kScan;
  m_receiveMode = 1;
  m_replyFlag = false;
  m_waitCounter = 0;
  m_expected = kExpectIdentity;
  KillTimer(kWatchdogTimer);
}

}  // namespace cv
