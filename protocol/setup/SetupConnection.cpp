// Finding the unit, identifying it, reading its information for the unit page, keeping the link
// alive, and giving up on it.
#include <array>
#include <cstring>

#include "link/UnitPlace.h"
#include "msg/Messages.h"
#include "protocol/StatusTexts.h"
#include "protocol/setup/SetupEngine.h"

namespace cv {
namespace {

constexpr int kAnimationTicks = 10;
constexpr int kSerialProbes = 2;
constexpr int kTcpProbes = 10;
constexpr int kKeepAliveProbeTick = 5;

}  // namespace

bool CSetupEngine::StepConnection() {
  switch (m_state) {
    case kStateScan: StepScan(); break;
    case kStateIdentify: StepIdentify(); break;
    case kStateSequenceOpen: StepSequenceOpen(); break;

    // Unit information for the unit page.
    case 4: SendPlain(kReadDN, 5); break;
    case 5: if (Replied()) SendPlain(kReadUN, 6); break;
    case 6: if (Replied()) SendPlain(kReadBV, 7); break;
    case 7: if (Replied()) SendPlain(kReadAV, 8); break;
    case 8: if (Replied()) SendPlain(kReadFP, 9); break;
    case 9: if (Replied()) SendPlain(kReadRD, 10); break;
    case 10: if (Replied()) SendClockQuery(11); break;
    case 11:
      // A unit that does not answer the clock query is still usable.
      if (m_replyFlag || m_waitCounter >= kTimeoutTicks) {
        SendProbe(kStateIdle);
        EnableNextOnFirstPage();
      } else {
        ++m_waitCounter;
      }
      break;

    // Unit name.
    case 25:
      Send(kSaveUN,
           FormatTextValue(m_command, Mnemonic(kSaveUN), UnitNameValue(m_value, m_unitName)), 26);
      break;
    case 26: if (Replied()) SendPlain(kReadUN, 27); break;
    case 27: FinalWait(); break;

    // Clock, from the unit page's own text, at most what its 50-byte buffer holds.
    case 28: {
      const std::size_t length = strnlen(m_clockText, CommandBuffer::kSize - 1);
      Send(kClockSetting, std::string_view(m_clockText, length), 29);
      break;
    }
    case 29: if (Replied()) SendClockQuery(30); break;
    case 30: FinalWait(); break;

    case kStateIdle: StepIdle(); break;
    default: return false;
  }
  return true;
}

void CSetupEngine::StepScan() {
  if (m_portIndex >= m_ports.size()) {
    m_portIndex = 0;
    return;
  }
  if (m_linkType == kLinkUsb || m_linkType == kLinkRs232) {
    const std::uint32_t baud = m_linkType == kLinkUsb ? kUsbBaud : kRs232Baud;
    if (m_serial.Open(m_ports[m_portIndex], baud, kPortId)) {
      m_waitCounter = 0;
      m_serialOpen = true;
      m_identityFlag = false;
      m_state = kStateIdentify;
    } else {
      m_serial.Close();
      ++m_portIndex;
    }
  }
  // Over TCP/IP nothing is opened here: the connection dialog brings the link.
  if (m_animationTick == kAnimationTicks) {
    m_animationTick = 0;
    m_frame.SetStatusText(std::string(kConnectingTexts[m_animationIndex]));
    m_animationIndex = (m_animationIndex + 1) % static_cast<int>(std::size(kConnectingTexts));
  } else {
    ++m_animationTick;
  }
}

void CSetupEngine::StepIdentify() {
  const int limit = m_linkType == kLinkTcpIp ? kTcpProbes : kSerialProbes;
  if (m_waitCounter < limit) {
    // The flag is only looked at here, before the next probe goes out.
    if (m_identityFlag) {
      m_frame.SetStatusText(std::string(kStatusConnected));
      m_waitCounter = 0;
      m_state = 4;
      m_noAnswer.Reset();
      m_placeText = UnitPlaceText(m_linkType == kLinkTcpIp, m_serial, m_tcp);
      Notify(PageSlot::kUnitPage, UM_UNIT_PLACE, PassReplyText(m_placeText.c_str()));
      Notify(PageSlot::kUnitPage, UM_UNIT_MODE, m_inBootLoader ? 1 : 0);
    } else if (m_linkType == kLinkTcpIp && m_tcpFresh) {
      m_tcpFresh = false;
      m_state = kStateSequenceOpen;
    } else {
      Transmit(kOpenUB, IdentityProbe(m_linkType));
      ++m_waitCounter;
    }
    return;
  }
  m_frame.SetStatusText(std::string(kStatusNotDetected));
  if (m_serialOpen) {
    m_serial.Close();
    m_serialOpen = false;
  }
  ++m_portIndex;
  m_state = kStateScan;
}

void CSetupEngine::StepSequenceOpen() {
  // No reply comes to this line, so the expected reply stays as it is.
  m_state = kStateIdentify;
  if (m_trace) m_trace(TraceDirection::kSent, kSequenceOpen);
  SendCommand(kSequenceOpen, kLinkTcpIp, m_serial, m_tcp, m_collector);
  m_frame.SetStatusText("Send Sequence Open on TCPIP");
}

void CSetupEngine::StepIdle() {
  if (m_waitCounter >= kTimeoutTicks) {
    Disconnect();
    return;
  }
  if (m_identityFlag) {
    m_identityFlag = false;
    m_keepAliveCounter = 0;
    EnableNextOnFirstPage();
    TellUnitAnswered();
    m_waitCounter = 0;
    return;
  }
  ++m_keepAliveCounter;
  ++m_waitCounter;
  // Equality on purpose: after a TCP/IP connection the counter starts above the mark, so no
  // probe is repeated until an identity answer has reset it.
  if (m_keepAliveCounter == kKeepAliveProbeTick) {
    m_keepAliveCounter = 0;
    Transmit(kOpenUB, IdentityProbe(m_linkType));
  }
}

void CSetupEngine::EnableNextOnFirstPage() {
  if (m_frame.CurrentPageIndex() == 0) m_frame.EnableNext(true);
}

void CSetupEngine::TellUnitAnswered() {
  if (Registered(PageSlot::kTabHost) && m_unitAnsweredNotice) {
    m_unitAnsweredNotice = false;
    Notify(PageSlot::kTabHost, UM_UNIT_ANSWERED);
  }
}

void CSetupEngine::CloseLinks() {
  if (m_serialOpen) {
    m_serial.Close();
    m_serialOpen = false;
  }
  // A connection the peer has already ended is no longer receiving but still holds its socket;
  // it is released here as well.
  if (m_tcpOpen || m_tcp.IsOpen()) m_tcp.Close();
  m_tcpOpen = false;
  m_unitAnsweredNotice = true;
}

void CSetupEngine::Disconnect() {
  CloseLinks();
  m_frame.SetStatusText(std::string(kStatusDisconnected));
  const int page = m_frame.CurrentPageIndex();
  if (page == 0 || page == 1) m_frame.EnableNext(false);
  Notify(PageSlot::kUnitPage, UM_LINK_LOST);
  Notify(PageSlot::kTabHost, UM_LINK_LOST);
  m_state = kStateScan;
}

}  // namespace cv
