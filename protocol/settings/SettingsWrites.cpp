/*
 * Builds, from a diff, the ordered list of requests that write a document to a unit. Each request
 * holds its wire commands, the tab that posts it, its message id and parameters, and the
 * acknowledgement that ends it. The constructor groups change indices by key prefix, fills the
 * plan's own buffers with the wanted values and points the request parameters at them, which is
 * why the plan cannot be copied. Changes left unwritten get a reason in Skipped, indexed like the
 * diff. Begin is called before a request is posted, and Done is polled until it holds.
 */
#include "protocol/settings/SettingsWrites.h"

#include <algorithm>
#include <set>

#include "msg/Messages.h"
#include "protocol/SettingValues.h"
#include "protocol/settings/SettingsTabs.h"

namespace cv {
namespace {

// These tables are indexed by OutputFamily and give the write mnemonic, message, tab, diff key
// prefix and acknowledgement flags of the IR, RS232 and trigger outputs.
constexpr const char* kOutputSaveMnemonics[3] = {"SaveIRO", "SaveRSO", "SaveTRO"};
constexpr unsigned kOutputSaveOne[3] = {UM_SAVE_IRO, UM_SAVE_RSO, UM_SAVE_TRO};
constexpr int kOutputTabs[3] = {kTabIr, kTabRs232Out, kTabTrigger};
constexpr const char* kOutputKeys[3] = {"outputs.ir[", "outputs.rs232[", "outputs.trigger["};
constexpr std::array<bool, 8> TabValues::*kOutputSaved[3] = {&TabValues::irSaved, &TabValues::rs232OutSaved,
                                                             &TabValues::triggerSaved};

// Copies each formatted command out of the shared buffer before the next format call reuses it.
std::string Cmd(std::string_view text) { return std::string(text); }

}  // namespace

// Clearing the flags first keeps acknowledgements from an earlier write from ending this one at
// once.
void SettingsWrite::Begin(TabValues& v) const {
  switch (ack) {
    case Ack::kEngineIdle: break;
    case Ack::kLineSettings: v.lineSaved = {}; break;
    case Ack::kOutput: v.*kOutputSaved[family] = {}; break;
    case Ack::kSensor: v.ssmSaved = {}; break;
    case Ack::kNetworkRestart: v.networkSaved = {}; break;
  }
}

bool SettingsWrite::Done(const TabValues& v, bool engineIdle, bool restarting) const {
  const auto ch = static_cast<std::size_t>(channel);
  switch (ack) {
    case Ack::kEngineIdle: return engineIdle;
    // The five line settings are saved in order, so R5's acknowledgement marks the last one; the
    // engine must also be idle.
    case Ack::kLineSettings: return v.lineSaved[4] && engineIdle;
    case Ack::kOutput: return (v.*kOutputSaved[family])[ch] && engineIdle;
    // Only the channel's SSM acknowledgement counts, since SSM is the last of its four commands;
    // engine idleness is not awaited here.
    case Ack::kSensor: return v.ssmSaved[ch];
    // PT is the fourth network save. The write ends once it is acknowledged and the unit is
    // restarting.
    case Ack::kNetworkRestart: return v.networkSaved[3] && restarting;
  }
  return false;
}

CSettingsWritePlan::CSettingsWritePlan(const UnitSettings& current, const UnitSettings& wanted,
                                       const std::vector<SettingChange>& changes, bool withName, bool withNetwork)
    : m_skipped(changes.size()) {
  // Collects the indices of changes whose key starts with prefix. A sensor prefix such as
  // "sensors[2]" gathers that channel's mode, video, audio and trigger into one request.
  const auto changed = [&](std::string_view prefix) {
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < changes.size(); ++i)
      if (changes[i].key.starts_with(prefix)) at.push_back(i);
    return at;
  };
  const bool cv3100 = wanted.Cv3100();
  CommandBuffer cmd;
  ValueBuffer value;

  // The unit page's name, then the tabs in their order; the network last.
  if (auto name = changed("unitName"); !name.empty()) {
    if (!withName) {
      m_skipped[name[0]] = "not written (needs --with-name)";
    } else {
      // m_unitName is zero-filled and one byte longer than kUnitNameLength, so the copied name
      // stays terminated.
      wanted.unitName.copy(m_unitName, kUnitNameLength);
      m_writes.push_back({name, {Cmd(FormatTextValue(cmd, "SaveUN", UnitNameValue(value, m_unitName))), "(ReadUN)"},
                          kUnitPageRequest, UM_SAVE_UNIT_NAME, PassBuffer(m_unitName)});
    }
  }
  if (auto rc = changed("rs232.controlMode"); !rc.empty()) {
    m_writes.push_back({rc, {Cmd(FormatDecimalValue(cmd, "SaveRC", wanted.rs232Mode))}, kTabRs232, UM_SAVE_RC,
                        static_cast<WParam>(wanted.rs232Mode)});
  }
  std::vector<std::size_t> line;
  // Every other "rs232." key is a line setting; the control mode has its own request above.
  for (auto i : changed("rs232.")) if (changes[i].key != "rs232.controlMode") line.push_back(i);
  if (!line.empty()) {
    // The tab offers the line settings only in these modes.
    const bool offered = cv3100 ? Rs232ControlModeName(wanted.rs232Mode, true) == "LX740 Mode" : wanted.rs232Mode != 0;
    if (!offered) {
      for (auto i : line) m_skipped[i] = std::string("not written (the line settings apply only in ") +
                                         (cv3100 ? "LX740 Mode" : "a mode other than Port Mode") + ")";
    } else {
      // One request sends all five line values from m_rs232, changed or not. Wire entries in
      // parentheses are named rather than formatted from values.
      SettingsWrite w{line, {}, kTabRs232, UM_SAVE_RS232_PROPS, PassBuffer(m_rs232), 0, SettingsWrite::Ack::kLineSettings};
      for (std::size_t i = 0; i < 5; ++i) {
        m_rs232[i] = static_cast<std::uint8_t>(wanted.line[i]);
        w.wire.push_back(Cmd(FormatDecimalValue(cmd, "SaveR" + std::to_string(i + 1), wanted.line[i])));
      }
      w.wire.push_back("(AppMRP)");
      m_writes.push_back(std::move(w));
    }
  }
  if (auto ic = changed("ir.controlMode"); !ic.empty()) {
    m_writes.push_back({ic, {Cmd(FormatDecimalValue(cmd, "SaveIC", wanted.irMode))}, kTabRs232, UM_SAVE_IC,
                        static_cast<WParam>(wanted.irMode)});
  }
  for (std::size_t family = 0; family < 3 && !cv3100; ++family) {
    // The whole family's wanted levels are copied, because each output request passes the family's
    // row of eight in lParam and the channel in wParam.
    for (std::size_t ch = 0; ch < 8; ++ch) m_levels[family][ch] = wanted.outputs[family][ch];
    for (std::size_t ch = 0; ch < 8; ++ch) {
      // The closing bracket makes the key match exactly one channel.
      auto one = changed(kOutputKeys[family] + std::to_string(ch + 1) + "]");
      if (one.empty()) continue;
      m_writes.push_back({one,
                          {Cmd(FormatChannelWrite3(cmd, kOutputSaveMnemonics[family], static_cast<int>(ch) + 1,
                                                   m_levels[family][ch]))},
                          kOutputTabs[family], kOutputSaveOne[family], static_cast<WParam>(ch),
                          reinterpret_cast<LParam>(m_levels[family]), SettingsWrite::Ack::kOutput,
                          static_cast<int>(family), static_cast<int>(ch)});
    }
  }
  for (std::size_t ch = 0; ch < 8 && !cv3100; ++ch) {
    auto one = changed("sensors[" + std::to_string(ch + 1) + "]");
    if (one.empty()) continue;
    const SensorChannel& c = wanted.sensors[ch];
    // Only changed channels fill m_sensor, and each request points at its own channel's entry.
    m_sensor[ch] = {c.mode, c.video, c.audio, c.trigger};
    const int n = static_cast<int>(ch) + 1;
    // The video, audio and trigger levels go out before the mode, matching Done's wait on the SSM
    // acknowledgement.
    m_writes.push_back({one,
                        {Cmd(FormatChannelWrite2(cmd, "SaveASV", n, c.video)), Cmd(FormatChannelWrite2(cmd, "SaveASA", n, c.audio)),
                         Cmd(FormatChannelWrite2(cmd, "SaveTSM", n, c.trigger)), Cmd(FormatChannelWrite2(cmd, "SaveSSM", n, c.mode))},
                        kTabSensor, UM_SAVE_SENSOR, static_cast<WParam>(ch), reinterpret_cast<LParam>(&m_sensor[ch]),
                        SettingsWrite::Ack::kSensor, 0, static_cast<int>(ch)});
  }
  if (auto net = changed("network."); !net.empty()) {
    if (!withNetwork) {
      for (auto i : net) m_skipped[i] = "not written (needs --with-network)";
    } else {
      NetworkSettings& n = m_network;
      // The MAC sent is the unit's current one, whatever the wanted document holds.
      std::copy(current.mac.begin(), current.mac.end(), n.macAddress);
      std::copy(wanted.ip.begin(), wanted.ip.end(), n.ipAddress);
      std::copy(wanted.mask.begin(), wanted.mask.end(), n.subnetMask);
      std::copy(wanted.gateway.begin(), wanted.gateway.end(), n.gateway);
      n.tcpPort = static_cast<std::uint16_t>(wanted.tcpPort);
      m_writes.push_back({net,
                          {Cmd(FormatTextValue(cmd, "SaveIP", HexValue(value, n.ipAddress, 4))),
                           Cmd(FormatTextValue(cmd, "SaveSM", HexValue(value, n.subnetMask, 4))),
                           Cmd(FormatTextValue(cmd, "SaveDG", HexValue(value, n.gateway, 4))),
                           Cmd(FormatTextValue(cmd, "SavePT", PortValue(value, n.tcpPort))), "(AppNET)"},
                          kTabNetwork, UM_SAVE_NETWORK, PassBuffer(&m_network), 0, SettingsWrite::Ack::kNetworkRestart});
    }
  }
}

std::vector<int> CSettingsWritePlan::TabsToReadBack() const {
  // The set drops repeats and yields tabs in ascending TabIndex, which is the tabs' order. Unit
  // page and network requests are left out.
  std::set<int> tabs;
  for (const SettingsWrite& w : m_writes)
    if (w.tab != kUnitPageRequest && !w.Network()) tabs.insert(w.tab);
  return {tabs.begin(), tabs.end()};
}

}  // namespace cv
