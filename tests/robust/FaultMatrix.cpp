// The table: phases of each conversation, and for each fault kind the outcome the engines'
// documented behaviour gives.
#include "FaultMatrix.h"

#include "msg/Messages.h"
#include "sim/SimFaultText.h"

namespace cv::robust {
namespace {

using K = SimFaultKind;
using O = Outcome;

std::vector<Phase> DownloadPhases() {
  return {
      {"identify", "probe"},
      {"read device name", "ReadDN", SetupAction::kNone, false, UM_DEVICE_NAME},
      {"read unit name", "ReadUN", SetupAction::kNone, false, UM_UNIT_NAME},
      {"read boot loader version", "ReadBV", SetupAction::kNone, false, UM_BOOTLOADER_VERSION},
      // These two go to page 2 only, which is not there yet in the first pass.
      {"read application version", "ReadAV"},
      {"read release date", "ReadRD"},
      {"keep-alive", "probe", SetupAction::kNone, false, 0, true},
      {"boot loader switch", "JumpBP", SetupAction::kNone, true},
      {"download request", "DownFW"},
      {"transfer start", "start"},
      // The echo of the 7th character of the second block: 4 number echoes + 512 + 7.
      {"mid-block", "echo:523"},
      {"write version", "SaveAV"},
      {"write release date", "SaveRD"},
      {"start application", "JumpAP"},
  };
}

std::vector<Phase> SetupPhases() {
  using A = SetupAction;
  return {
      {"identify", "probe"},
      {"read device name", "ReadDN", A::kNone, false, UM_DEVICE_NAME},
      {"read unit name", "ReadUN", A::kNone, false, UM_UNIT_NAME},
      {"read boot loader version", "ReadBV", A::kNone, false, UM_BOOTLOADER_VERSION},
      {"read application version", "ReadAV", A::kNone, false, UM_FIRMWARE_VERSION},
      {"read FPGA version", "ReadFP", A::kNone, false, UM_FPGA_VERSION},
      {"read release date", "ReadRD", A::kNone, false, UM_RELEASE_DATE},
      {"read clock", "GETRTC"},
      {"keep-alive", "probe", A::kNone, false, 0, true},
      {"TCP/IP tab", "ReadIP", A::kTcpIpTab, false, UM_IP_VALUE},
      {"RS232/IR tab", "ReadR3", A::kRs232Tab},
      {"I/O IR tab", "ReadIRO#4", A::kIrTab},
      {"I/O RS232 tab", "ReadRSO#8", A::kRsoTab},
      {"I/O Trigger tab", "ReadTRO", A::kTriggerTab},
      {"I/O Port/Sensor tab", "ReadTSM#2", A::kSensorTab},
      {"sensor poll", "ReadSSS#3", A::kSensorTab},
      {"status poll", "ReadL2", A::kStatusTab},
      {"write unit name", "SaveUN", A::kUnitName},
      {"set clock", "SETTIME", A::kClock},
      {"write RS-232 lines", "SaveR3", A::kRs232Write},
      {"write trigger level", "SaveTRO", A::kTriggerWrite},
      {"write sensor", "SaveASA", A::kSensorWrite},
      {"write network", "SaveSM", A::kNetwork},
      {"network restart", "AppNET", A::kNetwork},
  };
}

bool IsRead(const Phase& p) { return p.trigger.starts_with("Read"); }

// Outcomes as Parts 2.3 to 2.7 give them.
Outcome DownloadOutcome(const Phase& p, K kind, Transport transport) {
  const std::string& t = p.trigger;
  if (t == "probe" && !p.armWhenIdle) {
    // Serial: only the first probe's answer counts, so one lost answer means "Not Detected
    // Device!". TCP/IP: twenty probes, the next one is answered. A torn connection answers none.
    if (kind == K::kNoise) return O::kCompletes;
    if (kind == K::kTear) return O::kNotDetected;
    return transport == Transport::kPty ? O::kNotDetected : O::kCompletes;
  }
  if (t == "echo:523") return O::kWatchdog;  // noise among the echoes is a wrong echo
  if (kind == K::kNoise) return O::kCompletes;
  if (t == "start") return O::kWatchdog;      // "N" for "A" is ignored: the unit falls silent
  if (t == "DownFW" || t.starts_with("Save") || t == "JumpAP") return O::kLostOnPage3;
  if (IsRead(p) && kind == K::kWrongReply) return p.textMessage ? O::kTextShown : O::kCompletes;
  // Reads, the keep-alive (the repeated probe's answer is never looked at) and the jump.
  return O::kLost;
}

Outcome SetupOutcome(const Phase& p, K kind, Transport transport) {
  const std::string& t = p.trigger;
  if (t == "probe" && !p.armWhenIdle) return DownloadOutcome(p, kind, transport);
  if (t == "GETRTC") {
    // A missing clock is ignored; a torn link is noticed by the keep-alive after it.
    return kind == K::kTear ? O::kLost : O::kCompletes;
  }
  if (p.armWhenIdle || t == "ReadSSS#3" || t == "ReadL2") {
    if (kind == K::kTear) return O::kLost;
    // The next probe comes 5 ticks later; a poll takes any text and goes on.
    if (p.armWhenIdle || kind != K::kSilence) return O::kContinues;
    return O::kLost;
  }
  if (p.action == SetupAction::kNetwork && kind == K::kNoise) return O::kRestarts;
  if (kind == K::kNoise) return O::kCompletes;
  if (IsRead(p) && kind == K::kWrongReply) return p.textMessage ? O::kTextShown : O::kCompletes;
  return O::kLost;
}

}  // namespace

const char* OutcomeName(Outcome outcome) {
  switch (outcome) {
    case O::kCompletes: return "completes";
    case O::kTextShown: return "text shown";
    case O::kNotDetected: return "not detected";
    case O::kLost: return "lost";
    case O::kLostOnPage3: return "lost on page 3";
    case O::kWatchdog: return "watchdog";
    case O::kContinues: return "continues";
    case O::kRestarts: return "restarts";
  }
  return "?";
}

const char* FaultKindName(SimFaultKind kind) {
  switch (kind) {
    case K::kSilence: return "silence";
    case K::kWrongReply: return "wrong reply";
    case K::kTear: return "torn link";
    case K::kNoise: return "noise";
  }
  return "?";
}

std::string MatrixRow::Name() const {
  return std::string(conversation == Conversation::kDownload ? "download" : "setup") + "/" +
         (transport == Transport::kPty ? "pty" : "tcp") + "/" + phase.name + "/" + FaultKindName(kind);
}

std::vector<MatrixRow> MatrixRows(Conversation conversation, Transport transport) {
  std::vector<MatrixRow> rows;
  const auto phases = conversation == Conversation::kDownload ? DownloadPhases() : SetupPhases();
  const std::string probe = transport == Transport::kPty ? "OpenUB" : "OpenIP";
  for (const Phase& phase : phases) {
    for (K kind : {K::kSilence, K::kWrongReply, K::kTear, K::kNoise}) {
      MatrixRow row{conversation, transport, phase, kind, O::kCompletes, 21, {}};
      row.outcome = conversation == Conversation::kDownload ? DownloadOutcome(phase, kind, transport)
                                                            : SetupOutcome(phase, kind, transport);
      // After a lost clock answer the engine first waits out the clock (20 ticks and the one
      // that sends the probe), then the keep-alive: its first tick takes the identity flag
      // still set from the identification as an answer, then 20 ticks and the one that gives up.
      if (phase.trigger == "GETRTC") row.boundTicks = 43;
      std::string trigger = phase.trigger;
      if (trigger.starts_with("probe")) trigger = probe + trigger.substr(5);
      std::string written = std::string(kind == K::kSilence      ? "silence"
                                     : kind == K::kWrongReply ? "wrong"
                                     : kind == K::kTear       ? "tear"
                                                              : "noise") +
                         "@" + trigger;
      row.fault = *ParsePhaseFault(written);
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

}  // namespace cv::robust
