#pragma once
// A simulated CV3100/CV3200 unit: the unit's side of the conversation, with no I/O and no
// threads. Bytes from the tool go in through Feed, the unit's answer comes back out. A transport
// (CSimServer, or a test's fake link on the virtual clock) moves the bytes and performs restarts.
//
// The unit is written from what the tool sends and expects, independently of the tool's own
// protocol code, so that a fault on one side is not mirrored on the other.
//
// Channels in this API are numbered 1..8, as on the wire; other numbers are ignored by setters
// and give 0 or an empty text from getters.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cv {

enum class SimModel { kCV3100, kCV3200 };
enum class SimMode { kApplication, kBootLoader };

// What the unit restarts into once a restart request has been acknowledged.
enum class SimRestart {
  kNone,
  kToBootLoader,   // "(JumpBP)"
  kToApplication,  // "(JumpAP)": the application with the stored version and date
  kNetwork,        // "(AppNET)": the same firmware with the new network values
};

// The unit's real-time clock. dayOfWeek: Monday 1 .. Sunday 7; year in full (2025).
struct SimClock {
  int dayOfWeek = 1;
  int year = 2024;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Addresses first octet first, as in their dotted form.
struct SimNetwork {
  std::array<std::uint8_t, 6> mac{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  std::array<std::uint8_t, 4> ip{192, 168, 1, 100};
  std::array<std::uint8_t, 4> mask{255, 255, 255, 0};
  std::array<std::uint8_t, 4> gateway{192, 168, 1, 1};
  std::uint16_t port = 5000;
};

// One input channel: sensor mode (0 port, 1 video, 2 audio, 3 trigger) and the three reference
// levels in tenths of a volt.
struct SimSensor {
  int ssm = 0;
  int asv = 5;
  int asa = 3;
  int tsm = 25;
};

enum class SimOutput { kIr, kTrigger, kRs232 };  // IRO, TRO, RSO

// One fault at one moment of the conversation. It fires once, at its trigger, and is then
// spent.
enum class SimFaultKind {
  kSilence,     // no answer, and a command is not obeyed
  kWrongReply,  // a wrong answer instead: "(ERROR)" for a command (not obeyed), "N" for the "A"
                // that answers "S", another character for an echo
  kTear,        // the link is torn instead of answering: the transport resets the TCP
                // connection, or closes the pseudo-terminal and brings a new one a moment later
  kNoise,       // noise bytes (never parentheses) just before the answer
};

struct SimPhaseFault {
  SimFaultKind kind = SimFaultKind::kSilence;
  // The trigger: the occurrence-th command with this mnemonic ("OpenUB", "ReadUN", "DownFW",
  // "GETRTC", "SETTIME" ...) received since the faults were set ...
  std::string mnemonic;
  int occurrence = 1;
  // ... or, with no mnemonic, the unit's answer during a transfer: 0 for the "A" that answers
  // "S", K for the K-th echoed character (1 = the first character of the "01").
  long transferAnswer = -1;
};

// Faults for tests and benchmarks. The two transfer faults fire once and are then disarmed.
struct SimFaults {
  // Once this many blocks of a transfer have been received, the unit answers nothing more until
  // it is power-cycled. -1: off.
  int silentAfterBlocks = -1;
  // The K-th character the unit echoes during a transfer (1 = the first echoed character of the
  // "01") is echoed wrong. -1: off.
  long wrongEchoAt = -1;
  // Noise bytes and line ends (never parentheses) before every framed reply.
  bool noise = false;
  // Commands with these mnemonics ("ReadDN", "OpenUB", "GETRTC", "SETTIME" ...) are ignored:
  // no answer and no effect.
  std::vector<std::string> neverAnswer;
  // The first "(ReadSSS)" after each sensor write (SaveSSM, SaveASV, SaveASA, SaveTSM) is
  // answered late: its answer goes out together with the answer to the next "(ReadSSS)", both
  // in one write.
  bool lateStatusAfterWrite = false;
  // Each fires once at its trigger.
  std::vector<SimPhaseFault> phaseFaults{};
  // A unit that keeps answering but never right: from the K-th character it echoes during a
  // transfer on, every echo is wrong, for every transfer. -1: off.
  long wrongEchoesFrom = -1;
};

struct SimTraceEntry {
  enum class Kind { kReceived, kSent, kEvent };
  std::int64_t timeMs = 0;  // from the unit's time source
  Kind kind = Kind::kEvent;
  std::string text;         // a whole command or reply; transfer traffic is summarised
};

class CSimUnit {
 public:
  explicit CSimUnit(SimModel model = SimModel::kCV3200, SimMode mode = SimMode::kApplication);
  ~CSimUnit();
  CSimUnit(CSimUnit&&) noexcept;
  CSimUnit& operator=(CSimUnit&&) noexcept;

  // Takes bytes from the tool (any split) and returns the unit's answer to them, possibly empty.
  // While a restart is pending everything is ignored and nothing is answered.
  std::string Feed(std::string_view bytesFromTool);

  // --- restarts -------------------------------------------------------------------------
  // Set when "(JumpBP)", "(JumpAP)" or "(AppNET)" has been acknowledged. The transport delivers
  // the acknowledgement, goes silent (TCP: closes and refuses connections) for its restart
  // delay, then calls CompleteRestart.
  SimRestart PendingRestart() const;
  // Called from Feed right after a restart request has been acknowledged (in addition to the flag).
  void SetRestartHandler(std::function<void(SimRestart)> handler);
  // The unit comes back: the mode and values of the pending restart take effect.
  void CompleteRestart();
  // Unit pulled and plugged in again: a pending restart completes, a half-received command and a
  // transfer in progress are dropped, a fault's silence ends. Stored settings are kept.
  void PowerCycle();
  // A new connection to the unit: a half-received command and a transfer in progress are dropped.
  void ResetLink();
  // Set when a tear fault has fired: Feed stops there, and the transport tears the link and then
  // calls ResetLink, which clears it.
  bool TearRequested() const;

  // --- identity and versions -------------------------------------------------------------
  SimModel Model() const;
  void SetModel(SimModel model);  // also sets the device name ("ZN-CV3100" / "ZN-CV3200")
  SimMode Mode() const;
  void SetMode(SimMode mode);
  const std::string& DeviceName() const;
  void SetDeviceName(std::string name);
  const std::string& UnitName() const;  // always 16 characters
  void SetUnitName(std::string name);   // padded with spaces or cut to 16
  const std::string& BootVersion() const;
  void SetBootVersion(std::string text);
  const std::string& AppVersion() const;
  void SetAppVersion(std::string text);
  const std::string& FpgaVersion() const;
  void SetFpgaVersion(std::string text);
  const std::string& ReleaseDate() const;
  void SetReleaseDate(std::string text);

  // --- clock ---------------------------------------------------------------------------
  SimClock Clock() const;
  void SetClock(const SimClock& clock);
  // The 28-byte answer to the clock query, e.g. "Date 2025-03-09 Sun 14:05:00".
  std::string ClockText() const;

  // --- settings --------------------------------------------------------------------------
  // The values the unit reports and stores. Saved network values take effect on the restart
  // that "(AppNET)" asks for; until then they are reported but not active.
  SimNetwork Network() const;
  void SetNetwork(const SimNetwork& network);
  SimNetwork ActiveNetwork() const;
  int Rs232ControlMode() const;
  void SetRs232ControlMode(int value);
  std::array<int, 5> Rs232Properties() const;  // R1..R5
  void SetRs232Properties(const std::array<int, 5>& values);
  int Rs232PropertiesApplied() const;  // how many times "(AppMRP)" was obeyed
  int IrControlMode() const;
  void SetIrControlMode(int value);
  int OutputLevel(SimOutput kind, int channel) const;
  void SetOutputLevel(SimOutput kind, int channel, int level);
  SimSensor Sensor(int channel) const;
  void SetSensor(int channel, const SimSensor& sensor);

  // --- live values -----------------------------------------------------------------------
  // The simulated signal on an input, in tenths of a volt. A channel in sensor mode 1, 2 or 3
  // detects when its reference for that mode (ASV, ASA, TSM) is at or below the signal level.
  int SignalLevel(int channel) const;
  void SetSignalLevel(int channel, int level);
  std::string SensorStatusText() const;  // two upper-case hex digits, bit n-1 for channel n
  const std::string& PortStatus(int channel) const;  // IOS
  void SetPortStatus(int channel, std::string text);
  const std::string& RelayState(int relay) const;  // L1, L2 (relay 1 or 2)
  void SetRelayState(int relay, std::string text);
  const std::string& IrSensorState() const;  // IS
  void SetIrSensorState(std::string text);

  // --- firmware --------------------------------------------------------------------------
  // The image of the last completed transfer, as received: whole blocks of 256 bytes, the
  // last one padded by the tool.
  const std::vector<std::uint8_t>& Image() const;
  bool TransferActive() const;
  int BlocksReceived() const;  // blocks of the current (or last) transfer
  const std::string& StoredVersion() const;  // from "(SaveAV<..>)"
  const std::string& StoredDate() const;     // from "(SaveRD<..>)"

  // --- faults, trace, persistence ---------------------------------------------------------
  const SimFaults& Faults() const;
  // Also starts counting the phase faults' triggers afresh.
  void SetFaults(SimFaults faults);
  // Phase faults that have fired so far (of those set last).
  int PhaseFaultsFired() const;

  // Milliseconds for trace stamps; the default counts from the unit's creation on the steady
  // clock. Engine tests on the virtual clock can hand in the loop's time.
  void SetTimeSource(std::function<std::int64_t()> nowMs);
  // The most recent entries (older ones are dropped beyond a few thousand).
  const std::deque<SimTraceEntry>& Trace() const;
  void ClearTrace();
  // Called with every entry as it is made.
  void SetTraceSink(std::function<void(const SimTraceEntry&)> sink);

  // Grows with every change of the stored state (not of the trace or the live transfer).
  std::uint64_t Revision() const;

  // The stored state as key=value lines. FromText accepts what ToText writes; unknown keys and
  // malformed lines are errors, and on error nothing is changed.
  std::string ToText() const;
  bool FromText(std::string_view text, std::string* error = nullptr);
  bool Load(const std::string& path, std::string* error = nullptr);
  bool Save(const std::string& path, std::string* error = nullptr) const;

  struct Impl;  // the inside, opaque to users

 private:
  std::unique_ptr<Impl> m_impl;
};

}  // namespace cv
