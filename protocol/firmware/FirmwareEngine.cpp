/*
 * Drives the wizard's conversation with the unit from timer ticks and received bytes, both
 * delivered to the window it registers with the message loop. The conversation timer steps
 * m_state: it scans serial ports or waits for a TCP/IP connection, probes for an identity, reads
 * the names and versions for the pages and then keeps the link alive. If the unit answers with its
 * application identity, the engine sends it to the boot loader and finds it again. Received bytes
 * are framed by m_collector and passed to OnReply, which sets m_replyFlag or forwards the text to
 * registered pages. While m_receiveMode is 2, the bytes go to the block transfer instead. Start
 * must come first, because timers and posts do nothing without m_window.
 */
#include "protocol/firmware/FirmwareEngine.h"

#include <cstring>

#include "link/UnitPlace.h"
#include "msg/Messages.h"
#include "protocol/CommandTable.h"
#include "protocol/StatusTexts.h"

namespace cv {
namespace {

// SetTimer records this period in m_tickMs, which m_noAnswer is given on every conversation tick.
constexpr unsigned kBasePeriodMs = 50;
constexpr unsigned kTcpConnectedPeriodMs = 1000;
constexpr unsigned kTcpPeriodMs = 100;
constexpr unsigned kSerialRebootPeriodMs = 5000;
constexpr unsigned kTcpRebootPeriodMs = 2000;
// The first reconnect attempt comes after kReconnectFirstMs. OnReconnectTick then re-arms the
// timer with kReconnectPeriodMs.
constexpr unsigned kReconnectFirstMs = 5000;
constexpr unsigned kReconnectPeriodMs = 1000;

constexpr std::uint16_t kSerialNotifyId = 8;
constexpr std::uint32_t kUsbBaud = 115200;
// ScanStep uses this rate only for RS-232. Every other serial link opens at kUsbBaud.
constexpr std::uint32_t kRs232Baud = 57600;
// The TCP/IP address field holds a dotted-decimal text and its NUL.
constexpr std::size_t kTcpAddressField = 20;


}  // namespace

CFirmwareEngine::CFirmwareEngine(IMessageLoop& loop, IWizardFrame& frame, ISerialLink& serial,
                                 ITcpLink& tcp, PortTable ports)
    : m_loop(loop), m_frame(frame), m_serial(serial), m_tcp(tcp), m_ports(std::move(ports)) {}

CFirmwareEngine::~CFirmwareEngine() { Stop(); }

void CFirmwareEngine::Start() {
  // A nonzero m_window means the engine is already running, so calling Start twice does nothing.
  // The links learn their owner window before the first timer is set.
  if (m_window != 0) return;
  m_window = m_loop.AddWindow(*this);
  m_serial.SetOwner(m_loop, m_window);
  m_tcp.SetOwner(m_loop, m_window);
  ResetMembers();
  SetTimer(kConversationTimer, kBasePeriodMs);
}

void CFirmwareEngine::Stop() {
  if (m_window == 0) return;
  if (m_serialOpen) m_serial.Close();
  // The TCP/IP link is closed in every case, the serial link only if it was opened.
  m_tcp.Close();
  m_serialOpen = m_tcpOpen = m_connected = false;
  for (unsigned timer : {kConversationTimer, kDownloadTimer, kFinishTimer, kWatchdogTimer,
                         kReconnectTimer, kReturnTimer}) {
    KillTimer(timer);
  }
  // After this, m_window is 0, so any later SetTimer or KillTimer does nothing.
  m_loop.RemoveWindow(m_window);
  m_window = 0;
}

void CFirmwareEngine::ResetMembers() {
  m_linkType = kLinkUsb;
  m_state = kScan;
  m_portIndex = 0;
  m_waitCounter = 0;
  m_replyFlag = m_identityFlag = m_connected = false;
  m_serialOpen = m_tcpOpen = m_completed = false;
  m_restorePeriod = m_tcpFresh = false;
  m_expected = kExpectIdentity;
  m_receiveMode = 1;
  m_downloadStep = 1;
  m_finishStep = 1;
  m_watchdog = kWatchdogReload;
  m_keepAlive = 0;
  m_animTick = m_animIndex = m_reconnectIndex = 0;
  m_runStarted = false;
  m_switchedUnit = m_downloadRequested = m_jumpSent = m_updateDone = false;
  m_return = ReturnOutcome::kNone;
  m_returnTicks = 0;
  m_tcpAddress.clear();
  m_tcpPort = 0;
  m_noAnswer.Reset();
  m_placeText.clear();
  m_writtenVersion.clear();
  for (auto& page : m_pages) page = 0;
  // Only the pointer is dropped; the image belongs to whoever posted UM_FIRMWARE_IMAGE.
  m_image = nullptr;
  m_imageSize = 0;
  m_imageLoaded = false;
  m_blockCount = 0;
  m_versionText = m_dateText = nullptr;
  m_collector.Reset();
  m_replyTexts.Clear();
}

// ---------------------------------------------------------------------------------------------
// Messages

bool CFirmwareEngine::PreTranslateMessage(const Message& msg) {
  // Returns false after every message, whether or not it acted on it.
  switch (msg.id) {
    case UM_TCP_CLOSED:
      m_tcpOpen = false;
      break;
    case UM_TCP_CONNECT_RESULT:
      OnTcpConnectResult(msg.wParam);
      break;
    case UM_REG_DOWNLOAD_PAGE1:
      // A page's window id is stored so PostToPage can reach it; a page that is never registered
      // stays 0 and gets nothing.
      m_pages[kPage1] = static_cast<WindowId>(msg.wParam);
      m_frame.EnableNext(false);
      break;
    case UM_REG_DOWNLOAD_PAGE2:
      m_pages[kPage2] = static_cast<WindowId>(msg.wParam);
      // Page 2 shows the unit's values too, so they are read once more for it.
      m_state = kReadDeviceName;
      m_frame.EnableNext(false);
      break;
    case UM_REG_DOWNLOAD_PAGE3:
      m_pages[kPage3] = static_cast<WindowId>(msg.wParam);
      // Registering page 3 is what starts the download run.
      StartDownloadRun();
      break;
    case UM_REG_TCP_DIALOG:
      m_pages[kTcpDialog] = static_cast<WindowId>(msg.wParam);
      PostToPage(kTcpDialog, UM_TCP_LINK, PassBuffer(&m_tcp));
      break;
    case UM_SET_VERSION_TEXT:
      // The image and its texts must stay the ones being written once the run has begun.
      if (!m_runStarted) m_versionText = TakeBuffer<const char>(msg.wParam);
      break;
    case UM_SET_DATE_TEXT:
      if (!m_runStarted) m_dateText = TakeBuffer<const char>(msg.wParam);
      break;
    case UM_SET_LINK_TYPE:
      OnLinkTypeChosen(msg.wParam);
      break;
    case UM_FIRMWARE_IMAGE:
      OnImage(msg.wParam, msg.lParam);
      break;
    case UM_TCP_RECONNECT:
      // Only posts addressed to this window count, which is how OnReconnectTick sends them.
      if (msg.target == m_window) OnTcpReconnect();
      break;
    case UM_TCP_ADDRESS:
      OnTcpAddress(msg.wParam, msg.lParam);
      break;
    default:
      break;
  }
  return false;
}

void CFirmwareEngine::OnMessage(const Message& msg) {
  switch (msg.id) {
    case WM_TIMER:
      switch (msg.wParam) {
        case kConversationTimer: OnConversationTick(); break;
        case kDownloadTimer: OnDownloadTick(); break;
        case kFinishTimer: OnFinishTick(); break;
        case kWatchdogTimer: OnWatchdogTick(); break;
        case kReconnectTimer: OnReconnectTick(); break;
        case kReturnTimer: OnReturnTick(); break;
        default: break;
      }
      break;
    case UM_SERIAL_RX:
      OnSerialReceived();
      break;
    case UM_TCP_RX:
      OnTcpReceived();
      break;
    default:
      break;
  }
}

void CFirmwareEngine::OnLinkTypeChosen(WParam linkType) {
  // Cast to a signed type, so that "nothing selected" arrives as -1 and fails the range check.
  const auto type = static_cast<std::intptr_t>(linkType);
  // Nothing selected (-1) or an unknown type names no link; keep the one in use.
  if (type < kLinkUsb || type > kLinkRs232) return;
  m_linkType = static_cast<int>(type);
  m_frame.EnableNext(false);
  m_noAnswer.Reset();
  // For TCP/IP the conversation keeps running; the connection arrives later through
  // OnTcpConnectResult.
  if (m_linkType != kLinkTcpIp) {
    KillTimer(kConversationTimer);
    CloseLink();
    m_state = kScan;
    SetTimer(kConversationTimer, kBasePeriodMs);
  }
}

void CFirmwareEngine::OnImage(WParam size, LParam bytes) {
  if (m_runStarted) return;
  const auto imageSize = static_cast<std::intptr_t>(size);
  // Sizes above INT32_MAX are refused because m_imageSize and the block transfer use int.
  if (imageSize <= 0 || bytes == 0 || imageSize > INT32_MAX) {
    m_imageSize = 0;
    m_image = nullptr;
    m_imageLoaded = false;
    m_blockCount = 0;
    // A page showing an earlier image must not lead on with nothing to send.
    if (m_frame.CurrentPageIndex() == 1) m_frame.EnableNext(false);
    return;
  }
  m_image = reinterpret_cast<const std::uint8_t*>(bytes);
  m_imageSize = static_cast<int>(imageSize);
  m_imageLoaded = true;
  // When not yet connected, EnableNextIfReady enables Next later, once the reads finish.
  if (m_connected) m_frame.EnableNext(true);
  // For example, 1000 bytes needs 4 blocks, and the last 24 bytes of the fourth block are zero
  // padding.
  m_blockCount = CBlockTransfer::BlockCount(m_imageSize);
}

void CFirmwareEngine::OnTcpAddress(WParam port, LParam text) {
  const char* address = reinterpret_cast<const char*>(text);
  if (address == nullptr) return;
  // strnlen looks at no more than 20 characters, so an address of 19 characters plus its NUL fits.
  // Reaching 20 means there was no NUL inside the field.
  const std::size_t length = strnlen(address, kTcpAddressField);
  if (length >= kTcpAddressField) return;  // does not fit the field: keep the previous one
  m_tcpAddress.assign(address, length);
  m_tcpPort = static_cast<int>(port);
}

void CFirmwareEngine::OnTcpConnectResult(WParam result) {
  // A nonzero result is a failed attempt; the reconnect timer stays armed and tries again.
  if (result != 0) {
    PostToPage(kTcpDialog, UM_TCP_CONNECT_OUTCOME, 0);
    return;
  }
  KillTimer(kReconnectTimer);
  m_tcp.StartReceiving();
  PostToPage(kTcpDialog, UM_TCP_CONNECT_OUTCOME, 1);
  m_tcp.SetOpen();
  m_tcpOpen = m_tcp.IsOpen();
  // m_tcpFresh makes IdentifyStep send the sequence-open text once before its first probe.
  m_tcpFresh = true;
  m_waitCounter = 0;
  m_identityFlag = false;
  m_connected = false;
  m_state = kIdentify;
  m_keepAlive = 10;
  // While connected over TCP/IP, the timer ticks once a second until kTcpSequenceOpen shortens the
  // period to kTcpPeriodMs.
  SetTimer(kConversationTimer, kTcpConnectedPeriodMs);
}

void CFirmwareEngine::OnTcpReconnect() {
  m_tcp.Close();
  m_tcp.Connect(m_tcpAddress, m_tcpPort);
  // The status line cycles through five connecting texts, one per attempt.
  ShowConnectingText(m_reconnectIndex % 5);
  ++m_reconnectIndex;
}

void CFirmwareEngine::OnReconnectTick() {
  // Re-arming with kReconnectPeriodMs means the longer first delay set by JumpWaitStep applies
  // only once.
  SetTimer(kReconnectTimer, kReconnectPeriodMs);
  m_loop.Post(m_window, UM_TCP_RECONNECT);
}

// ---------------------------------------------------------------------------------------------
// Received bytes

void CFirmwareEngine::OnSerialReceived() {
  // Any received byte reloads the watchdog, so only silence lets OnWatchdogTick end a run.
  m_watchdog = kWatchdogReload;
  // The buffer is the ring's own size, so TakeAll can empty the whole queue in one call.
  std::uint8_t bytes[CByteRing::kSize];
  RouteBytes(bytes, static_cast<std::size_t>(m_serial.Queue().TakeAll(bytes)));
}

void CFirmwareEngine::OnTcpReceived() {
  m_watchdog = kWatchdogReload;
  std::uint8_t chunk[256];
  const std::size_t length = m_tcp.TakeChunk(chunk);
  RouteBytes(chunk, length);
}

// The mode is checked again for each byte, because the transfer's last "A" sets m_receiveMode back
// to 1 partway through a buffer.
void CFirmwareEngine::RouteBytes(const std::uint8_t* data, std::size_t length) {
  std::size_t i = 0;
  while (i < length) {
    // The transfer takes runs of bytes; whatever follows its end is a reply again.
    if (m_receiveMode == 2) i += m_transfer.OnBytes(data + i, length - i);
    else RouteByte(data[i++]);
  }
}

void CFirmwareEngine::RouteByte(std::uint8_t byte) {
  if (m_receiveMode == 2) {
    m_transfer.OnByte(byte);
    return;
  }
  // CollectByte returns true once a whole reply has been framed, and only then is its content
  // handled.
  if (m_collector.CollectByte(byte, false)) OnReply(m_collector.Content());
}

void CFirmwareEngine::OnReply(std::string_view content) {
  if (m_trace) m_trace(TraceDirection::kReceived, content);
  switch (m_expected) {
    case kExpectIdentity:
      // This only sets a flag; IdentifyStep or KeepAliveStep reads it on the next tick.
      if (content == kBootLoaderIdentity) {
        m_identityFlag = true;
      } else if (content == kApplicationIdentity) {
        // The unit is there; the time it takes to restart into its boot loader is no silence.
        m_noAnswer.Reset();
        // The application identity moves the state at once, whatever step was running.
        m_state = kApplicationFound;
        m_waitCounter = 0;
        m_identityFlag = false;
      }
      break;
    case kExpectDeviceName:
      ForwardText(content, UM_DEVICE_NAME, {kPage1, kPage2});
      break;
    case kExpectUnitName:
      ForwardText(content, UM_UNIT_NAME, {kPage1, kPage2});
      break;
    case kExpectBootVersion:
      ForwardText(content, UM_BOOTLOADER_VERSION, {kPage1});
      break;
    case kExpectAppVersion:
      ForwardText(content, UM_FIRMWARE_VERSION, {kPage2});
      break;
    case kExpectReleaseDate:
      ForwardText(content, UM_RELEASE_DATE, {kPage2});
      break;
    case kExpectDownload:
    case kExpectSaveVersion:
    case kExpectSaveDate:
      // Only an exact "OKAY" counts as an answer. Any other reply leaves the flag clear, so the
      // waiting step eventually times out.
      if (content == "OKAY") m_replyFlag = true;
      break;
    case kExpectJumpApp:
    case kExpectJumpBoot:
      if (content == "DONE") m_replyFlag = true;
      break;
    default:
      break;
  }
}

void CFirmwareEngine::ForwardText(std::string_view content, unsigned messageId,
                                  std::initializer_list<Page> pages) {
  // In the read states, any reply counts as the answer. Its text is stored in m_replyTexts and
  // that stored text is posted to the pages, not content itself.
  m_replyFlag = true;
  const char* text = m_replyTexts.Keep(content);
  for (Page page : pages) PostToPage(page, messageId, PassReplyText(text));
}

// ---------------------------------------------------------------------------------------------
// Timer 1: the conversation

void CFirmwareEngine::OnConversationTick() {
  // Only a serial scan can be helped by a look at the ports; over TCP/IP the connection dialog
  // already says whether its connection was made.
  if (Serial() && !m_connected && (m_state == kScan || m_state == kIdentify) &&
      m_noAnswer.Searching(m_tickMs)) {
    PostToPage(kPage1, UM_NO_UNIT_ANSWERS);
  }
  // JumpWaitStep sets this flag, so the first tick after the long reboot delay brings the period
  // back to kBasePeriodMs.
  if (m_restorePeriod) {
    m_restorePeriod = false;
    SetTimer(kConversationTimer, kBasePeriodMs);
  }
  if (m_return == ReturnOutcome::kPending) {
    // The conversation only finds the unit again; it must not send it to the boot loader anew.
    if (m_state == kApplicationFound) {
      EndReturn(ReturnOutcome::kReturned);
      return;
    }
    if (m_connected) {
      SendJumpToApplication();
      return;
    }
  }
  switch (m_state) {
    case kScan: ScanStep(); break;
    // The pause lasts one 2-second tick; the reconnect timer is what brings the link back.
    case kTcpRestartPause: m_state = kScan; break;
    case kIdentify: IdentifyStep(); break;
    case kTcpSequenceOpen:
      Send(kSequenceOpen);
      m_state = kIdentify;
      SetTimer(kConversationTimer, kTcpPeriodMs);
      break;
    case kReadDeviceName:
      Send(PlainCommand(kReadDN));
      m_expected = kExpectDeviceName;
      m_waitCounter = 0;
      m_replyFlag = false;
      m_state = kWaitDeviceName;
      break;
    // Each wait state sends the next read once the previous reply has arrived, in the order DN,
    // UN, BV, AV, RD, and finally a probe before keep-alive.
    case kWaitDeviceName: ReadStep("(ReadUN)", kExpectUnitName, kWaitUnitName); break;
    case kWaitUnitName: ReadStep("(ReadBV)", kExpectBootVersion, kWaitBootVersion); break;
    case kWaitBootVersion: ReadStep("(ReadAV)", kExpectAppVersion, kWaitAppVersion); break;
    case kWaitAppVersion: ReadStep("(ReadRD)", kExpectReleaseDate, kWaitReleaseDate); break;
    case kWaitReleaseDate: ReadStep(nullptr, kExpectIdentity, kKeepAlive); break;
    case kKeepAlive: KeepAliveStep(); break;
    case kApplicationFound:
      if (m_waitCounter >= kReplyTimeoutTicks) {
        LoseLink();
        break;
      }
      // This state is entered only from OnReply. It sends the jump to the boot loader once and
      // then waits in kWaitJump.
      m_frame.SetStatusText("Connected to Corvane unit!!!");
      // From here on the unit may be on its way to the boot loader because of this run.
      m_switchedUnit = true;
      Send(PlainCommand(kJumpBP));
      m_expected = kExpectJumpBoot;
      m_waitCounter = 0;
      m_replyFlag = false;
      m_state = kWaitJump;
      break;
    case kWaitJump: JumpWaitStep(); break;
    default: break;
  }
}

// Tries one port per tick. A failed open moves on to the next port, and a successful one hands
// over to IdentifyStep.
void CFirmwareEngine::ScanStep() {
  const int portCount = static_cast<int>(m_ports.size());
  if (Serial() && portCount > 0) {
    // An index past the end starts again at the first port and restarts the animation count.
    if (m_portIndex >= portCount) {
      m_portIndex = 0;
      m_animTick = 0;
      return;
    }
    const std::uint32_t baud = m_linkType == kLinkRs232 ? kRs232Baud : kUsbBaud;
    if (m_serial.Open(m_ports[static_cast<std::size_t>(m_portIndex)], baud, kSerialNotifyId)) {
      m_waitCounter = 0;
      m_serialOpen = true;
      m_identityFlag = false;
      m_state = kIdentify;
    } else {
      m_serial.Close();
      ++m_portIndex;
    }
    if (m_portIndex == portCount && !m_serialOpen) m_portIndex = 0;
  }
  // The count runs from 0 to 10, so the text changes every 11 ticks and cycles through five texts.
  if (m_animTick == 10) {
    ShowConnectingText(m_animIndex);
    m_animTick = 0;
    m_animIndex = (m_animIndex + 1) % 5;
  } else {
    ++m_animTick;
  }
}

void CFirmwareEngine::IdentifyStep() {
  // A serial port gets 2 unanswered probes before the scan moves to the next port; TCP/IP waits
  // the full timeout.
  const int limit = Serial() ? 2 : kReplyTimeoutTicks;
  if (m_waitCounter >= limit) {
    m_frame.SetStatusText(std::string(kStatusNotDetected));
    if (m_serialOpen) m_serial.Close();
    m_serialOpen = false;
    ++m_portIndex;
    m_state = kScan;
    return;
  }
  if (m_identityFlag) {
    m_frame.SetStatusText(std::string(kStatusConnected));
    m_connected = true;
    m_waitCounter = 0;
    m_state = kReadDeviceName;
    m_noAnswer.Reset();
    // The text is kept in a member so that the pointer posted to the page stays valid after this
    // call.
    m_placeText = UnitPlaceText(!Serial(), m_serial, m_tcp);
    PostToPage(kPage1, UM_UNIT_PLACE, PassReplyText(m_placeText.c_str()));
    return;
  }
  // The first tick after a TCP/IP connect sends the sequence-open text instead of a probe.
  if (!Serial() && m_tcpFresh) {
    m_tcpFresh = false;
    m_state = kTcpSequenceOpen;
    return;
  }
  m_expected = kExpectIdentity;
  SendProbe();
  ++m_waitCounter;
}

// When the count has reached the limit it is not reset, so callers must end the wait themselves,
// here by LoseLink or by changing state.
CFirmwareEngine::Wait CFirmwareEngine::AwaitReply() {
  if (m_waitCounter >= kReplyTimeoutTicks) return Wait::kTimedOut;
  if (!m_replyFlag) {
    ++m_waitCounter;
    return Wait::kWaiting;
  }
  m_waitCounter = 0;
  m_replyFlag = false;
  return Wait::kReplied;
}

void CFirmwareEngine::ReadStep(const char* command, int expect, int nextState) {
  if (const Wait wait = AwaitReply(); wait != Wait::kReplied) {
    if (wait == Wait::kTimedOut) LoseLink();
    return;
  }
  m_expected = expect;
  if (command != nullptr) {
    Send(command);
  } else {
    SendProbe();
  }
  m_state = nextState;
  // Next is offered only after all five reads have been answered.
  if (nextState == kKeepAlive) EnableNextIfReady();
}

// A probe goes out every 10 ticks. A boot-loader identity reply resets the wait, and
// kReplyTimeoutTicks ticks without one loses the link.
void CFirmwareEngine::KeepAliveStep() {
  if (m_waitCounter >= kReplyTimeoutTicks) {
    LoseLink();
    return;
  }
  if (m_identityFlag) {
    EnableNextIfReady();
    m_identityFlag = false;
    m_waitCounter = 0;
    m_keepAlive = 0;
    return;
  }
  ++m_waitCounter;
  if (++m_keepAlive == 10) {
    m_keepAlive = 0;
    m_expected = kExpectIdentity;
    SendProbe();
  }
}

void CFirmwareEngine::JumpWaitStep() {
  if (m_waitCounter >= kReplyTimeoutTicks) {
    LoseLink();
    return;
  }
  if (!m_replyFlag) {
    ++m_waitCounter;
    return;
  }
  // "DONE" means the unit is restarting, so the link is closed. Serial scanning resumes after 5
  // seconds, and TCP/IP reconnects through the reconnect timer.
  CloseLink();
  m_state = kScan;
  m_frame.SetStatusText("Rebooting... Please wait around 5 seconds!!! ");
  if (Serial()) {
    SetTimer(kConversationTimer, kSerialRebootPeriodMs);
  } else {
    SetTimer(kReconnectTimer, kReconnectFirstMs);
    m_reconnectIndex = 0;
    m_state = kTcpRestartPause;
    SetTimer(kConversationTimer, kTcpRebootPeriodMs);
  }
  m_restorePeriod = true;
}

// ---------------------------------------------------------------------------------------------
// Links and pages

void CFirmwareEngine::Send(std::string_view text) {
  if (m_trace) m_trace(TraceDirection::kSent, text);
  SendCommand(text, m_linkType, m_serial, m_tcp, m_collector);
}

void CFirmwareEngine::SendProbe() { Send(IdentityProbe(m_linkType)); }

void CFirmwareEngine::CloseLink() {
  if (m_serialOpen) m_serial.Close();
  // The TCP/IP link is closed if any of these three checks says it is still in use.
  if (m_tcpOpen || m_tcp.IsOpen() || m_tcp.IsReceiving()) m_tcp.Close();
  m_serialOpen = m_tcpOpen = m_connected = m_completed = false;
}

void CFirmwareEngine::LoseLink() {
  CloseLink();
  const int page = m_frame.CurrentPageIndex();
  // Next is disabled only on the first two pages.
  if (page == 0 || page == 1) m_frame.EnableNext(false);
  PostToPage(kPage1, UM_LINK_LOST);
  PostToPage(kPage2, UM_LINK_LOST);
  m_frame.SetStatusText(std::string(kStatusDisconnected));
  m_state = kScan;
}

void CFirmwareEngine::EnableNextIfReady() {
  const int page = m_frame.CurrentPageIndex();
  // Page 0 needs only a connection; page 1 also needs an image.
  if (page == 0 || (page == 1 && m_imageLoaded)) m_frame.EnableNext(true);
}

void CFirmwareEngine::PostToPage(Page page, unsigned id, WParam wParam, LParam lParam) {
  if (m_pages[page] != 0) m_loop.Post(m_pages[page], id, wParam, lParam);
}

void CFirmwareEngine::ShowConnectingText(int index) {
  // index must be from 0 to 4; both callers keep it there with a modulo of 5.
  m_frame.SetStatusText(std::string(kConnectingTexts[index]));
}

void CFirmwareEngine::SetTimer(unsigned timer, unsigned periodMs) {
  // The period is recorded even before Start, so m_tickMs always matches the last period
  // requested.
  if (timer == kConversationTimer) m_tickMs = periodMs;
  if (m_window != 0) m_loop.SetTimer(m_window, timer, periodMs);
}

void CFirmwareEngine::KillTimer(unsigned timer) {
  if (m_window != 0) m_loop.KillTimer(m_window, timer);
}

}  // namespace cv
