// Giving up a download before it began: a unit that this run sent to its boot loader goes back
// to its application, so that the room's controller is not left dead until someone restarts it.
// Once "(DownFW)" has gone out the boot loader may have begun to erase, and the unit stays where
// it is, ready for the update to be run again.
#include "msg/Messages.h"
#include "protocol/CommandTable.h"
#include "protocol/firmware/FirmwareEngine.h"

namespace cv {
namespace {

constexpr unsigned kReturnPeriodMs = 100;
// Finding a unit that is still restarting into its boot loader: its restart takes about 5 s.
constexpr int kFindTicks = 100;
// The acknowledgement of "(JumpAP)".
constexpr int kReplyTicks = 30;

}  // namespace

CFirmwareEngine::Leave CFirmwareEngine::GiveUp() {
  if (m_return == ReturnOutcome::kPending) return Leave::kReturning;
  if (m_return != ReturnOutcome::kNone || m_updateDone) return Leave::kAsFound;
  if (m_downloadRequested) {
    m_frame.SetStatusText(std::string(kStaysInBootLoaderText));
    return Leave::kInBootLoader;
  }
  if (!m_switchedUnit) return Leave::kAsFound;
  // Page 3 may have appeared without its first tick having asked for the download yet.
  KillTimer(kDownloadTimer);
  KillTimer(kWatchdogTimer);
  m_return = ReturnOutcome::kPending;
  m_returnTicks = 0;
  m_jumpSent = false;
  m_frame.SetStatusText(std::string(kReturningText));
  SetTimer(kReturnTimer, kReturnPeriodMs);
  if (m_connected) SendJumpToApplication();
  return Leave::kReturning;
}

void CFirmwareEngine::SendJumpToApplication() {
  KillTimer(kConversationTimer);
  KillTimer(kReconnectTimer);
  m_receiveMode = 1;
  m_expected = kExpectJumpApp;
  m_replyFlag = false;
  m_jumpSent = true;
  m_returnTicks = 0;
  Send(PlainCommand(kJumpAP));
}

void CFirmwareEngine::OnReturnTick() {
  ++m_returnTicks;
  if (m_jumpSent) {
    if (m_replyFlag) EndReturn(ReturnOutcome::kReturned);
    else if (m_returnTicks >= kReplyTicks) EndReturn(ReturnOutcome::kFailed);
    return;
  }
  if (m_returnTicks >= kFindTicks) EndReturn(ReturnOutcome::kFailed);
}

void CFirmwareEngine::EndReturn(ReturnOutcome outcome) {
  for (unsigned timer : {kReturnTimer, kConversationTimer, kReconnectTimer}) KillTimer(timer);
  CloseLink();
  m_expected = kExpectIdentity;
  m_replyFlag = false;
  m_return = outcome;
  m_frame.SetStatusText(std::string(outcome == ReturnOutcome::kReturned ? kReturnedText : kNotReturnedText));
}

}  // namespace cv
