// Life of the engine, the bytes coming from the links, and what a completed reply sets off.
#include "protocol/setup/SetupEngine.h"

#include <cstring>

#include "msg/Messages.h"

namespace cv {

CSetupEngine::CSetupEngine(IMessageLoop& loop, IWizardFrame& frame, ISerialLink& serial,
                           ITcpLink& tcp, PortTable ports)
    : m_loop(loop), m_frame(frame), m_serial(serial), m_tcp(tcp), m_ports(std::move(ports)) {}

CSetupEngine::~CSetupEngine() { Stop(); }

void CSetupEngine::Start() {
  if (m_window != 0) return;
  m_window = m_loop.AddWindow(*this);
  m_serial.Queue().Clear();
  m_serial.SetOwner(m_loop, m_window);
  m_tcp.SetOwner(m_loop, m_window);

  m_state = kStateScan;
  m_linkType = kLinkUsb;
  m_portIndex = 0;
  m_waitCounter = 0;
  m_replyFlag = false;
  m_identityFlag = false;
  m_inBootLoader = false;
  m_expected = kOpenUB;
  m_serialOpen = false;
  m_tcpOpen = false;
  m_unitAnsweredNotice = true;
  m_tcpFresh = false;
  m_keepAliveCounter = 0;
  m_channelIndex = 0;
  m_animationTick = 0;
  m_animationIndex = 0;
  m_noAnswer.Reset();
  m_placeText.clear();
  m_pages.fill(0);
  m_deviceName[0] = '\0';
  m_replyTexts.Clear();
  m_collector.Reset();
  m_collector.ClearLength();

  m_tickMs = kPeriodMs;
  m_loop.SetTimer(m_window, kTimerId, kPeriodMs);
}

void CSetupEngine::Stop() {
  if (m_window == 0) return;
  if (m_serialOpen) m_serial.Close();
  m_serialOpen = false;
  m_tcp.Close();
  m_tcpOpen = false;
  m_loop.KillTimer(m_window, kTimerId);
  m_loop.RemoveWindow(m_window);
  m_window = 0;
}

void CSetupEngine::OnMessage(const Message& msg) {
  switch (msg.id) {
    case WM_TIMER:
      if (msg.wParam == kTimerId) OnTimer();
      break;
    case UM_SERIAL_RX:
      m_serial.Queue().Drain([this](std::uint8_t byte) { FeedByte(byte); });
      break;
    case UM_TCP_RX: {
      // One chunk per notification, in order; the count in wParam is the link's own business.
      std::uint8_t chunk[256];
      const std::size_t length = m_tcp.TakeChunk(chunk);
      for (std::size_t i = 0; i < length; ++i) FeedByte(chunk[i]);
      break;
    }
    case UM_TCP_CLOSED:
      // The loss itself is noticed by the time-out of whatever waits for a reply.
      m_tcpOpen = false;
      break;
    case UM_TCP_CONNECT_RESULT:
      OnTcpConnectResult(msg.wParam);
      break;
    default:
      break;
  }
}

bool CSetupEngine::PreTranslateMessage(const Message& msg) {
  if (m_window == 0) return false;
  if (!OnRegistration(msg)) OnRequest(msg);
  return false;
}

void CSetupEngine::OnTimer() {
  // Over TCP/IP the connection dialog says whether its connection was made; a look at the
  // serial ports helps only the serial scan.
  if (m_linkType != kLinkTcpIp && (m_state == kStateScan || m_state == kStateIdentify) &&
      m_noAnswer.Searching(m_tickMs)) {
    Notify(PageSlot::kUnitPage, UM_NO_UNIT_ANSWERS);
  }
  if (StepConnection() || StepNetwork() || StepRs232() || StepOutputs() || StepSensor() ||
      StepStatus()) {
    return;
  }
  // A state no sequence knows: the tick does nothing.
}

void CSetupEngine::OnTcpConnectResult(WParam result) {
  if (result != 0) {
    Notify(PageSlot::kTcpDialog, UM_TCP_CONNECT_OUTCOME, 0);
    return;
  }
  m_linkType = kLinkTcpIp;
  m_tcp.SetOpen();
  Notify(PageSlot::kTcpDialog, UM_TCP_CONNECT_OUTCOME, 1);
  m_tcp.StartReceiving();
  m_tcpOpen = m_tcp.IsReceiving();
  m_tcpFresh = true;
  m_waitCounter = 0;
  m_identityFlag = false;
  m_state = kStateIdentify;
  // Preset past the probe mark: the idle state probes again only after an identity answer.
  m_keepAliveCounter = 10;
  RestartTimer(kTcpPeriodMs);
}

void CSetupEngine::FeedByte(std::uint8_t byte) {
  if (m_collector.CollectByte(byte, m_expected == kGetRtc)) OnReply();
}

void CSetupEngine::OnReply() {
  const std::string_view content = m_collector.Content();
  const char* text = m_replyTexts.Keep(content);
  if (m_trace) m_trace(TraceDirection::kReceived, content);

  const ReplyOutcome out = InterpretReply(m_expected, text, m_channelIndex);
  if (!out.accepted) return;
  if (m_expected == kReadDN) {
    const std::size_t kept = content.size() < kDeviceNameKept ? content.size() : kDeviceNameKept;
    std::memcpy(m_deviceName, content.data(), kept);
    m_deviceName[kept] = '\0';
  }
  if (out.flag == ReplyFlag::kReply) m_replyFlag = true;
  if (out.flag == ReplyFlag::kIdentity) {
    m_identityFlag = true;
    m_inBootLoader = content == kBootLoaderIdentity;
  }
  // A value for a page that has not registered is still acknowledged, so no sequence stalls.
  if (out.message != 0) Notify(out.page, out.message, out.wParam, out.lParam);
}

void CSetupEngine::Notify(PageSlot page, unsigned id, WParam wParam, LParam lParam) {
  const WindowId target = m_pages[static_cast<int>(page)];
  if (target != 0) m_loop.Post(target, id, wParam, lParam);
}

void CSetupEngine::RestartTimer(unsigned periodMs) {
  m_tickMs = periodMs;
  m_loop.KillTimer(m_window, kTimerId);
  m_loop.SetTimer(m_window, kTimerId, periodMs);
}

void CSetupEngine::Transmit(CommandCode code, std::string_view text) {
  m_expected = code;
  if (m_trace) m_trace(TraceDirection::kSent, text);
  SendCommand(text, m_linkType, m_serial, m_tcp, m_collector);
}

void CSetupEngine::Send(CommandCode code, std::string_view text, int next) {
  m_waitCounter = 0;
  m_replyFlag = false;
  m_state = next;
  Transmit(code, text);
}

void CSetupEngine::SendChannelRead(CommandCode code, int next) {
  Send(code, FormatChannelRead(m_command, Mnemonic(code), ChannelNumber()), next);
}

void CSetupEngine::SendChannelWrite3(CommandCode code, std::int32_t value, int next) {
  Send(code, FormatChannelWrite3(m_command, Mnemonic(code), ChannelNumber(), value), next);
}

void CSetupEngine::SendChannelWrite2(CommandCode code, std::int32_t value, int next) {
  Send(code, FormatChannelWrite2(m_command, Mnemonic(code), ChannelNumber(), value), next);
}

void CSetupEngine::SendProbe(int next) { Send(kOpenUB, IdentityProbe(m_linkType), next); }

void CSetupEngine::SendClockQuery(int next) {
  // Raw mode counts the clock's 28 bytes from here.
  m_collector.ClearLength();
  SendPlain(kGetRtc, next);
}

bool CSetupEngine::Replied() {
  if (m_waitCounter >= kTimeoutTicks) {
    Disconnect();
    return false;
  }
  if (m_replyFlag) return true;
  ++m_waitCounter;
  return false;
}

void CSetupEngine::FinalWait() {
  if (Replied()) SendProbe(kStateIdle);
}

}  // namespace cv
