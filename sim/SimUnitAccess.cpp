// CSimUnit's state accessors, restarts and persistence.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "sim/SimText.h"
#include "sim/SimUnitImpl.h"

namespace cv {
namespace {

// Channels arrive numbered 1..8 as on the wire, and Index maps them to array slots 0..7, so Index
// is only called after ValidChannel has passed.
bool ValidChannel(int channel) { return channel >= 1 && channel <= 8; }
std::size_t Index(int channel) { return static_cast<std::size_t>(channel - 1); }

// Getters return text by reference, so an out-of-range channel or relay needs an object that
// outlives the call; a temporary empty string would dangle.
const std::string kEmpty;

}  // namespace

SimRestart CSimUnit::PendingRestart() const { return m_impl->pending; }

void CSimUnit::SetRestartHandler(std::function<void(SimRestart)> handler) {
  m_impl->restartHandler = std::move(handler);
}

// Applies whatever restart is pending. With nothing pending it returns before resetting reception,
// bumping the revision or tracing, which is why PowerCycle resets reception again itself.
void CSimUnit::CompleteRestart() {
  Impl& u = *m_impl;
  switch (u.pending) {
    case SimRestart::kNone:
      return;
    case SimRestart::kToBootLoader:
      u.s.mode = SimMode::kBootLoader;
      break;
    // A stored version or date replaces the running one only if "(SaveAV<..>)" or "(SaveRD<..>)"
    // filled it. For example, with storedVersion "2.10" and an empty storedDate, AppVersion
    // becomes "2.10" and ReleaseDate keeps its old text.
    case SimRestart::kToApplication:
      u.s.mode = SimMode::kApplication;
      if (!u.s.storedVersion.empty()) u.s.appVersion = u.s.storedVersion;
      if (!u.s.storedDate.empty()) u.s.releaseDate = u.s.storedDate;
      break;
    // Network values saved over the wire become active only here; the mode stays as it was.
    case SimRestart::kNetwork:
      u.s.activeNetwork = u.s.network;
      break;
  }
  // Clearing the flag before the reception reset is what lets Feed answer again, since everything
  // is ignored while a restart is pending.
  u.pending = SimRestart::kNone;
  u.ResetReception();
  u.Changed();
  // The trace text depends only on the mode, so a network restart made in the application is
  // logged as "restarted in the application".
  u.Note(SimTraceEntry::Kind::kEvent,
         u.s.mode == SimMode::kBootLoader ? "restarted in the boot loader"
                                          : "restarted in the application");
}

// Completes any pending restart first, so its mode and values take effect. It then drops partial
// reception even when nothing was pending, and lifts a fault's silence.
void CSimUnit::PowerCycle() {
  CompleteRestart();
  m_impl->ResetReception();
  m_impl->silent = false;
  m_impl->Note(SimTraceEntry::Kind::kEvent, "power on");
}

void CSimUnit::ResetLink() { m_impl->ResetReception(); }

SimModel CSimUnit::Model() const { return m_impl->s.model; }
// Overwrites any device name set earlier, so a custom name must be set after the model.
void CSimUnit::SetModel(SimModel model) {
  m_impl->s.model = model;
  m_impl->s.deviceName = DefaultDeviceName(model);
  m_impl->Changed();
}
SimMode CSimUnit::Mode() const { return m_impl->s.mode; }
void CSimUnit::SetMode(SimMode mode) {
  m_impl->s.mode = mode;
  m_impl->Changed();
}

// Each expansion makes a getter returning the state field by reference and a setter that moves the
// text in and bumps the revision.
#define CV_SIM_TEXT_FIELD(Getter, Setter, field)      \
  const std::string& CSimUnit::Getter() const {       \
    return m_impl->s.field;                           \
  }                                                   \
  void CSimUnit::Setter(std::string text) {           \
    m_impl->s.field = std::move(text);                \
    m_impl->Changed();                                \
  }
CV_SIM_TEXT_FIELD(DeviceName, SetDeviceName, deviceName)
CV_SIM_TEXT_FIELD(BootVersion, SetBootVersion, bootVersion)
CV_SIM_TEXT_FIELD(AppVersion, SetAppVersion, appVersion)
CV_SIM_TEXT_FIELD(FpgaVersion, SetFpgaVersion, fpgaVersion)
CV_SIM_TEXT_FIELD(ReleaseDate, SetReleaseDate, releaseDate)
CV_SIM_TEXT_FIELD(IrSensorState, SetIrSensorState, irSensor)
#undef CV_SIM_TEXT_FIELD

const std::string& CSimUnit::UnitName() const { return m_impl->s.unitName; }
// PadUnitName keeps the reported name at 16 characters whatever length is passed.
void CSimUnit::SetUnitName(std::string name) {
  m_impl->s.unitName = PadUnitName(name);
  m_impl->Changed();
}

SimClock CSimUnit::Clock() const { return m_impl->s.clock; }
void CSimUnit::SetClock(const SimClock& clock) {
  m_impl->s.clock = clock;
  m_impl->Changed();
}
std::string CSimUnit::ClockText() const { return SimClockText(m_impl->s.clock); }

SimNetwork CSimUnit::Network() const { return m_impl->s.network; }
// Unlike a network saved through a command, this takes effect at once: the stored and active
// values are both replaced.
void CSimUnit::SetNetwork(const SimNetwork& network) {
  m_impl->s.network = network;
  m_impl->s.activeNetwork = network;
  m_impl->Changed();
}
SimNetwork CSimUnit::ActiveNetwork() const { return m_impl->s.activeNetwork; }

int CSimUnit::Rs232ControlMode() const { return m_impl->s.rs232ControlMode; }
void CSimUnit::SetRs232ControlMode(int value) {
  m_impl->s.rs232ControlMode = value;
  m_impl->Changed();
}
std::array<int, 5> CSimUnit::Rs232Properties() const { return m_impl->s.rs232Properties; }
void CSimUnit::SetRs232Properties(const std::array<int, 5>& values) {
  m_impl->s.rs232Properties = values;
  m_impl->Changed();
}
int CSimUnit::Rs232PropertiesApplied() const { return m_impl->s.rs232Applied; }
int CSimUnit::IrControlMode() const { return m_impl->s.irControlMode; }
void CSimUnit::SetIrControlMode(int value) {
  m_impl->s.irControlMode = value;
  m_impl->Changed();
}

// Any kind other than kIr or kTrigger selects the RS-232 levels.
static std::array<int, 8>& Levels(SimUnitState& s, SimOutput kind) {
  return kind == SimOutput::kIr ? s.irOutput : kind == SimOutput::kTrigger ? s.triggerOutput
                                                                           : s.rs232Output;
}

int CSimUnit::OutputLevel(SimOutput kind, int channel) const {
  return ValidChannel(channel) ? Levels(m_impl->s, kind)[Index(channel)] : 0;
}
// An out-of-range channel is ignored without bumping the revision, so no save is triggered.
void CSimUnit::SetOutputLevel(SimOutput kind, int channel, int level) {
  if (!ValidChannel(channel)) return;
  Levels(m_impl->s, kind)[Index(channel)] = level;
  m_impl->Changed();
}
SimSensor CSimUnit::Sensor(int channel) const {
  return ValidChannel(channel) ? m_impl->s.sensors[Index(channel)] : SimSensor{};
}
void CSimUnit::SetSensor(int channel, const SimSensor& sensor) {
  if (!ValidChannel(channel)) return;
  m_impl->s.sensors[Index(channel)] = sensor;
  m_impl->Changed();
}
int CSimUnit::SignalLevel(int channel) const {
  return ValidChannel(channel) ? m_impl->s.signal[Index(channel)] : 0;
}
// The signal lives in the stored state, so setting it bumps Revision like a setting does.
void CSimUnit::SetSignalLevel(int channel, int level) {
  if (!ValidChannel(channel)) return;
  m_impl->s.signal[Index(channel)] = level;
  m_impl->Changed();
}
std::string CSimUnit::SensorStatusText() const { return SimSensorStatus(m_impl->s); }

const std::string& CSimUnit::PortStatus(int channel) const {
  return ValidChannel(channel) ? m_impl->s.portStatus[Index(channel)] : kEmpty;
}
void CSimUnit::SetPortStatus(int channel, std::string text) {
  if (!ValidChannel(channel)) return;
  m_impl->s.portStatus[Index(channel)] = std::move(text);
  m_impl->Changed();
}
// Relays are numbered 1 and 2; any other number yields the shared empty text.
const std::string& CSimUnit::RelayState(int relay) const {
  return relay == 1 || relay == 2 ? m_impl->s.relay[static_cast<std::size_t>(relay - 1)] : kEmpty;
}
void CSimUnit::SetRelayState(int relay, std::string text) {
  if (relay != 1 && relay != 2) return;
  m_impl->s.relay[static_cast<std::size_t>(relay - 1)] = std::move(text);
  m_impl->Changed();
}

const std::vector<std::uint8_t>& CSimUnit::Image() const { return m_impl->s.image; }
bool CSimUnit::TransferActive() const { return m_impl->transfer.Active(); }
int CSimUnit::BlocksReceived() const { return m_impl->transfer.Blocks(); }
const std::string& CSimUnit::StoredVersion() const { return m_impl->s.storedVersion; }
const std::string& CSimUnit::StoredDate() const { return m_impl->s.storedDate; }

const SimFaults& CSimUnit::Faults() const { return m_impl->faults; }
// Restarts the per-mnemonic counts, so "occurrence" counts from this call. It resizes the fired
// flags to the new list with all flags false, and does not bump Revision, since faults are not
// stored state.
void CSimUnit::SetFaults(SimFaults faults) {
  m_impl->faults = std::move(faults);
  m_impl->commandCounts.clear();
  m_impl->phaseFired.assign(m_impl->faults.phaseFaults.size(), false);
}

int CSimUnit::PhaseFaultsFired() const {
  int fired = 0;
  for (bool f : m_impl->phaseFired) fired += f ? 1 : 0;
  return fired;
}

bool CSimUnit::TearRequested() const { return m_impl->tearRequested; }

void CSimUnit::SetTimeSource(std::function<std::int64_t()> nowMs) {
  m_impl->nowMs = std::move(nowMs);
}
const std::deque<SimTraceEntry>& CSimUnit::Trace() const { return m_impl->trace; }
void CSimUnit::ClearTrace() { m_impl->trace.clear(); }
void CSimUnit::SetTraceSink(std::function<void(const SimTraceEntry&)> sink) {
  m_impl->traceSink = std::move(sink);
}

std::uint64_t CSimUnit::Revision() const { return m_impl->revision; }

std::string CSimUnit::ToText() const { return StateToText(m_impl->s); }

// StateFromText writes straight into the state, and Revision grows only when it succeeds.
bool CSimUnit::FromText(std::string_view text, std::string* error) {
  if (!StateFromText(text, m_impl->s, error)) return false;
  m_impl->Changed();
  return true;
}

// Reads the whole file as bytes and hands it to FromText, so the file is held to the same rules as
// FromText's text; an unopenable path reports "cannot open <path>".
bool CSimUnit::Load(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open " + path;
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return FromText(text.str(), error);
}

bool CSimUnit::Save(const std::string& path, std::string* error) const {
  // Written beside the target and renamed over it, so a reader never sees half a file.
  const std::string temp = path + ".tmp";
  {
    // The temporary file is truncated, so leftovers from an earlier failed save cannot trail the
    // new text.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << ToText();
    // Flushing before the stream check makes a failed write show up here, before the rename can
    // put a partial file in place.
    out.flush();
    if (!out) {
      if (error) *error = "cannot write " + temp;
      return false;
    }
  }
  // If the rename fails the temporary is deleted, and the target keeps its previous contents.
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    if (error) *error = "cannot replace " + path;
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace cv
