// Registrations and requests from the pages. A request takes effect at once: it stores its data
// and replaces whatever sequence was running; the next tick starts the new one.
#include <array>

#include "msg/Messages.h"
#include "protocol/setup/SetupEngine.h"

namespace cv {
namespace {

// Ties one registration message to the page slot that will hold the window id the message carries
// in wParam.
struct Registration {
  unsigned message;
  PageSlot page;
};

// OnRegistration scans these ten entries in order; each message id appears once, so at most one
// slot is written per message.
constexpr std::array<Registration, 10> kRegistrations = {{
    {UM_REG_UNIT_PAGE, PageSlot::kUnitPage},
    {UM_REG_TAB_HOST, PageSlot::kTabHost},
    {UM_REG_TCP_DIALOG, PageSlot::kTcpDialog},
    {UM_REG_TCPIP_TAB, PageSlot::kTcpIpTab},
    {UM_REG_RS232_TAB, PageSlot::kRs232Tab},
    {UM_REG_IR_TAB, PageSlot::kIrTab},
    {UM_REG_RSTX_TAB, PageSlot::kRstxTab},
    {UM_REG_SENSOR_TAB, PageSlot::kSensorTab},
    {UM_REG_STATUS_TAB, PageSlot::kStatusTab},
    {UM_REG_TRIGGER_TAB, PageSlot::kTriggerTab},
}};

// The tabs in the order of UM_TAB_SELECTED's index.
struct Tab {
  // The slot that must be registered before the tab's sequence may start.
  PageSlot page;
  // The notification sent to the tab before its sequence starts.
  unsigned selected;
  // The state the next tick enters: 12, 31, 50, 66, 58, 74 and 92 are the first states of
  // StepNetwork, StepRs232, the three output families, StepSensor and StepStatus.
  int firstState;
};

constexpr std::array<Tab, 7> kTabs = {{
    {PageSlot::kTcpIpTab, UM_TCPIP_TAB_SELECTED, 12},
    {PageSlot::kRs232Tab, UM_RS232_TAB_SELECTED, 31},
    {PageSlot::kIrTab, UM_IR_TAB_SELECTED, 50},
    {PageSlot::kRstxTab, UM_RSTX_TAB_SELECTED, 66},
    {PageSlot::kTriggerTab, UM_TRIGGER_TAB_SELECTED, 58},
    {PageSlot::kSensorTab, UM_SENSOR_TAB_SELECTED, 74},
    {PageSlot::kStatusTab, UM_STATUS_TAB_SELECTED, 92},
}};

// Any channel of kChannelCount or more falls back to channel 0 instead of being used as an index.
int ChannelOrFirst(WParam wParam) { return wParam < kChannelCount ? static_cast<int>(wParam) : 0; }

}  // namespace

// Returns true when msg is one of the registrations, false otherwise so OnRequest can be tried.
bool CSetupEngine::OnRegistration(const Message& msg) {
  for (const auto& reg : kRegistrations) {
    if (reg.message != msg.id) continue;
    // A second registration of the same slot replaces the first window; a wParam of 0 leaves the
    // slot counted as unregistered by Registered.
    m_pages[static_cast<int>(reg.page)] = static_cast<WindowId>(msg.wParam);
    switch (reg.page) {
      case PageSlot::kUnitPage:
        m_frame.EnableNext(false);
        break;
      case PageSlot::kTabHost:
        m_frame.EnableNext(false);
        // The device name may have been read before the tab host existed, so it is sent as soon as
        // the host registers.
        Notify(reg.page, UM_DEVICE_NAME, PassReplyText(m_deviceName));
        break;
      case PageSlot::kTcpDialog:
        // The dialog owns the pace from here until a connection is made or USB is chosen.
        m_loop.KillTimer(m_window, kTimerId);
        // Hands the dialog the engine's TCP link so it can make the connection itself.
        Notify(reg.page, UM_TCP_LINK, PassBuffer(&m_tcp));
        break;
      case PageSlot::kRs232Tab:
        Notify(reg.page, UM_RS232_DEVICE_NAME, PassReplyText(m_deviceName));
        break;
      case PageSlot::kStatusTab:
        Notify(reg.page, UM_STATUS_DEVICE_NAME, PassReplyText(m_deviceName));
        break;
      default:
        break;
    }
    return true;
  }
  return false;
}

// Every request overwrites m_state at once, so the step that was running is dropped mid-sequence
// without waiting for its reply; returns false for messages that are not requests.
bool CSetupEngine::OnRequest(const Message& msg) {
  // lParam as plain bits, so a missing buffer can be tested as zero before it is taken.
  const auto lParamBits = static_cast<std::uintptr_t>(msg.lParam);
  switch (msg.id) {
    case UM_SET_LINK_TYPE:
      m_linkType = static_cast<int>(msg.wParam);
      m_frame.EnableNext(false);
      m_noAnswer.Reset();
      Notify(PageSlot::kTabHost, UM_LINK_TYPE_CHOSEN);
      // For TCP/IP the timer keeps its current pace; for any other link both links are closed and
      // scanning starts again at 20 ms.
      if (m_linkType != kLinkTcpIp) {
        m_loop.KillTimer(m_window, kTimerId);
        CloseLinks();
        m_state = kStateScan;
        RestartTimer(kPeriodMs);
      }
      return true;
    case UM_TAB_SELECTED:
      OnTabSelected(msg.wParam);
      return true;
    case UM_SAVE_UNIT_NAME:
      m_unitName = TakeBuffer<const char>(msg.wParam);
      // A null buffer leaves m_state alone, so the running sequence carries on.
      if (m_unitName) m_state = 25;
      return true;
    case UM_SET_CLOCK:
      m_clockText = TakeBuffer<const char>(msg.wParam);
      if (m_clockText) m_state = 28;
      return true;
    case UM_SAVE_NETWORK:
      // A request without its record would have nothing to send: it is ignored.
      if (Registered(PageSlot::kTcpIpTab) && msg.wParam != 0) {
        m_network = TakeBuffer<const NetworkSettings>(msg.wParam);
        m_state = 18;
      }
      return true;
    case UM_SAVE_RC:
      // Only the low byte of wParam is kept.
      m_rcValue = static_cast<std::uint8_t>(msg.wParam & 0xFF);
      m_state = 39;
      return true;
    case UM_SAVE_RS232_PROPS:
      if (msg.wParam != 0) {
        m_rs232Props = TakeBuffer<const std::uint8_t>(msg.wParam);
        m_state = 41;
      }
      return true;
    case UM_SAVE_IC:
      m_icValue = static_cast<std::uint8_t>(msg.wParam & 0xFF);
      m_state = 48;
      return true;
    case UM_SAVE_IRO:
    case UM_SAVE_TRO:
    case UM_SAVE_RSO:
    case UM_SAVE_IRO_ALL:
    case UM_SAVE_TRO_ALL:
    case UM_SAVE_RSO_ALL: {
      if (lParamBits == 0) return true;
      m_levels = TakeBuffer<const std::int32_t>(lParamBits);
      const bool all =
          msg.id == UM_SAVE_IRO_ALL || msg.id == UM_SAVE_TRO_ALL || msg.id == UM_SAVE_RSO_ALL;
      // The all-channel variants always start from channel 0, whatever channel wParam names.
      m_channelIndex = all ? 0 : ChannelOrFirst(msg.wParam);
      // Each code maps to its family's saveOne or saveAllFirst state in kOutputFamilies.
      if (msg.id == UM_SAVE_IRO) m_state = 53;
      if (msg.id == UM_SAVE_IRO_ALL) m_state = 55;
      if (msg.id == UM_SAVE_TRO) m_state = 61;
      if (msg.id == UM_SAVE_TRO_ALL) m_state = 63;
      if (msg.id == UM_SAVE_RSO) m_state = 69;
      if (msg.id == UM_SAVE_RSO_ALL) m_state = 71;
      return true;
    }
    case UM_SAVE_SENSOR:
      if (lParamBits != 0) {
        m_channelIndex = ChannelOrFirst(msg.wParam);
        m_sensorRecord = TakeBuffer<const SensorChannelSettings>(lParamBits);
        m_state = 80;
      }
      return true;
    case UM_SAVE_SENSOR_ALL:
      if (lParamBits != 0) {
        m_sensorAll = TakeBuffer<const SensorChannelSettings>(lParamBits);
        m_state = 85;
      }
      return true;
    case UM_SENSOR_MODE1:
    case UM_SENSOR_MODE2:
      // The channel only names the wire number here; no array is indexed with it.
      m_channelIndex = static_cast<int>(msg.wParam);
      m_sensorLevel = static_cast<std::int32_t>(msg.lParam);
      // 1276 and 1280 are the first states of StepSensor's two calibration sequences.
      m_state = msg.id == UM_SENSOR_MODE1 ? 1276 : 1280;
      return true;
    case UM_STATUS_REFRESH:
      // Without a registered status tab the refresh is ignored and the current state stays.
      if (Registered(PageSlot::kStatusTab)) m_state = 92;
      return true;
    default:
      return false;
  }
}

// An index past the table or an unregistered tab changes nothing; otherwise the tab is told first,
// then its read sequence starts on the next tick.
void CSetupEngine::OnTabSelected(WParam index) {
  if (index >= kTabs.size()) return;
  const Tab& tab = kTabs[index];
  if (!Registered(tab.page)) return;
  Notify(tab.page, tab.selected);
  m_state = tab.firstState;
}

}  // namespace cv
