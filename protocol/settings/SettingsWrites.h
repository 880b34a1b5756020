#pragma once
// Writing a settings document to a unit: the changes turned into the requests the unit page and
// the tabs post for them, in the tabs' order, each with the acknowledgement that ends it. The
// unit name and the network are written only when asked for; the network goes last, as its
// apply restarts the unit. Whoever runs the plan posts each request from the page or tab named
// and waits for Done before the next.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "msg/Message.h"
#include "protocol/Catalogue.h"
#include "protocol/settings/SettingsDocument.h"
#include "protocol/settings/TabValues.h"

namespace cv {

struct SettingsWrite {
  enum class Ack { kEngineIdle, kLineSettings, kOutput, kSensor, kNetworkRestart };

  std::vector<std::size_t> changes;  // into the diff the plan was made from
  std::vector<std::string> wire;     // the commands the request puts on the wire
  int tab = 0;                       // the tab (TabIndex) that posts it, or kUnitPageRequest
  unsigned id = 0;
  WParam wParam = 0;
  LParam lParam = 0;
  Ack ack = Ack::kEngineIdle;
  int family = 0, channel = 0;  // which acknowledgement, for outputs and sensors

  bool Network() const { return ack == Ack::kNetworkRestart; }
  // Forgets earlier acknowledgements of this kind; call just before posting.
  void Begin(TabValues& values) const;
  // The unit has acknowledged the write and the engine is ready for the next request.
  bool Done(const TabValues& values, bool engineIdle, bool restarting) const;
};

class CSettingsWritePlan {
 public:
  // changes: DiffSettings(current, wanted). The MAC sent with new network settings is the unit's.
  CSettingsWritePlan(const UnitSettings& current, const UnitSettings& wanted,
                     const std::vector<SettingChange>& changes, bool withName, bool withNetwork);
  // The requests point into the plan's buffers; it stays where it is until they are sent.
  CSettingsWritePlan(const CSettingsWritePlan&) = delete;
  CSettingsWritePlan& operator=(const CSettingsWritePlan&) = delete;

  const std::vector<SettingsWrite>& Writes() const { return m_writes; }
  // Why a change is not written ("not written (needs --with-network)"), or empty when it is.
  const std::vector<std::string>& Skipped() const { return m_skipped; }
  // The tabs (TabIndex) that wrote something before the network, to be read back; in order.
  std::vector<int> TabsToReadBack() const;

 private:
  char m_unitName[kUnitNameLength + 1] = {};
  NetworkSettings m_network{};
  std::uint8_t m_rs232[kRs232PropertyCount] = {};
  std::int32_t m_levels[3][8] = {};
  SensorChannelSettings m_sensor[8] = {};
  std::vector<SettingsWrite> m_writes;
  std::vector<std::string> m_skipped;
};

}  // namespace cv
