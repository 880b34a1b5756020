// The simulated unit's command handling: framing of what the tool sends, the catalogue of
// commands, the clock lines and the hand-over to the block transfer.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <optional>

#include "sim/SimText.h"
#include "sim/SimUnitImpl.h"

namespace cv {
namespace {

// The tool's longest command is well under this; anything longer is not a command of ours.
constexpr std::size_t kMaxFrame = 64;
// The same limit applies to plain lines, which carry the clock commands. A longer line is dropped
// whole at its line end rather than cut short.
constexpr std::size_t kMaxLine = 64;
// Note keeps at most this many trace entries and drops the oldest first.
constexpr std::size_t kTraceLimit = 4000;

// This is the identity answered to the Open probes in application mode; the one below is used in
// boot-loader mode.
constexpr std::string_view kApplicationIdentity = "MIRSADELF";
// What a noise fault puts on the line: stray bytes and line ends, never a parenthesis.
constexpr std::string_view kFaultNoise = "\r\n#~!\n.x\r";
constexpr std::string_view kBootIdentity = "TOLBARUK";

// One parsed frame. Its views point into the frame buffer, so a Command is only valid while
// HandleFrame runs.
struct Command {
  std::string_view mnemonic;
  int channel = 0;  // 1..8 when the command has "[n]"
  bool hasChannel = false;
  std::string_view value;
  bool hasValue = false;
};

// mnemonic ["[" digits "]"] ["<" value ">"], nothing else. The value runs to the '>' that ends
// the frame, so a unit name may itself hold '<' or '>'.
std::optional<Command> ParseCommand(std::string_view content) {
  Command cmd;
  std::size_t i = 0;
  while (i < content.size() && std::isalnum(static_cast<unsigned char>(content[i]))) ++i;
  // The mnemonic is the leading run of letters and digits; a frame that starts with anything else
  // is not a command.
  if (i == 0) return std::nullopt;
  cmd.mnemonic = content.substr(0, i);
  // Any number ParseInt accepts is taken as the channel here. The range 1 to 8 is checked later by
  // ShapeMatches, so "ReadIRO[0]" parses here and is refused there.
  if (i < content.size() && content[i] == '[') {
    std::size_t close = content.find(']', i);
    if (close == std::string_view::npos) return std::nullopt;
    int n = 0;
    if (!ParseInt(content.substr(i + 1, close - i - 1), n)) return std::nullopt;
    cmd.channel = n;
    cmd.hasChannel = true;
    i = close + 1;
  }
  if (i < content.size() && content[i] == '<') {
    // The frame's last character must be '>'. "<" alone and "<abc" fail. For "SaveUN<a>b>" the
    // value is "a>b".
    if (content.back() != '>' || content.size() - i < 2) return std::nullopt;
    cmd.value = content.substr(i + 1, content.size() - i - 2);
    cmd.hasValue = true;
    i = content.size();
  }
  // Anything left over, as in "ReadIRO[1]x", rejects the frame.
  if (i != content.size()) return std::nullopt;
  return cmd;
}

bool ParseByte(std::string_view text, int& value) {
  // Accepts 0 to 255. The explicit '-' test also refuses "-0", which ParseInt alone would take.
  if (text.empty() || text.front() == '-' || !ParseInt(text, value)) return false;
  return value <= 255;
}

std::string FormatClock(const SimClock& c) {
  static constexpr std::array<const char*, 8> kDays{"???", "Mon", "Tue", "Wed", "Thu",
                                                     "Fri", "Sat", "Sun"};
  // A day number outside 1 to 7 shows as the placeholder name. The modulo on each field caps it at
  // its printed width, so the text fits the buffer even for a clock that was never checked.
  const char* day = c.dayOfWeek >= 1 && c.dayOfWeek <= 7 ? kDays[c.dayOfWeek] : kDays[0];
  char buf[64];
  std::snprintf(buf, sizeof buf, "Date %04d-%02d-%02d %s %02d:%02d:%02d", c.year % 10000,
                c.month % 100, c.day % 100, day, c.hour % 100, c.minute % 100, c.second % 100);
  std::string text(buf);
  // With every field in range the text is exactly 28 characters; resize pads or cuts it to that
  // width in any case.
  text.resize(28, ' ');
  return text;
}

// These are bit flags. An entry's modes is tested against the current mode's bit, so kBoth answers
// in either mode.
enum Modes { kApp = 1, kBoot = 2, kBoth = 3 };
enum class Shape { kPlain, kValue, kChannel, kChannelValue };

using Handler = std::optional<std::string> (*)(CSimUnit::Impl&, const Command&);

// A null run marks the commands HandleFrame answers itself: the three Open probes, ReadSSS and
// DownFW. A run that returns nullopt has refused the value, and no reply is sent.
struct Entry {
  std::string_view mnemonic;
  Shape shape;
  int modes;
  Handler run;
};

// The boot-loader commands SaveAV, SaveRD and DownFW answer OKAY; the other write commands answer
// DONE.
const std::string kDone = "DONE";
const std::string kOkay = "OKAY";

std::string Decimal(int v) { return std::to_string(v); }

std::optional<std::string> SaveHex(std::uint8_t* bytes, std::size_t count, std::string_view v,
                                   CSimUnit::Impl& u) {
  // On a bad value ParseHexExact leaves the field unchanged, so a refused value changes nothing
  // and sends nothing.
  if (!ParseHexExact(v, bytes, count)) return std::nullopt;
  u.Changed();
  return kDone;
}

std::optional<std::string> SaveInt(int& field, std::string_view v, CSimUnit::Impl& u) {
  int value = 0;
  // Only values of up to 4 characters, including a '-', are accepted, so -999 to 9999. "12345" is
  // refused even though ParseInt would take it.
  if (!ParseInt(v, value) || v.size() > 4) return std::nullopt;
  field = value;
  u.Changed();
  return kDone;
}

std::optional<std::string> SaveSmall(int& field, std::string_view v, CSimUnit::Impl& u) {
  int value = 0;
  // The value must be 0 to 255 with no sign.
  if (!ParseByte(v, value)) return std::nullopt;
  field = value;
  u.Changed();
  return kDone;
}

int& Output(CSimUnit::Impl& u, std::string_view mnemonic, int channel) {
  // The kind is the mnemonic after its 4-letter Read or Save prefix, so ReadIRO and SaveIRO share
  // one array, and any kind other than IRO or TRO falls to rs232Output. The channel indexes the
  // array directly and must already be 1 to 8.
  std::string_view kind = mnemonic.substr(4);
  auto& levels = kind == "IRO" ? u.s.irOutput : kind == "TRO" ? u.s.triggerOutput : u.s.rs232Output;
  return levels[static_cast<std::size_t>(channel - 1)];
}

int& SensorField(CSimUnit::Impl& u, std::string_view mnemonic, int channel) {
  // Any kind other than ASV, ASA or TSM selects ssm. The channel must already have been checked as
  // 1 to 8.
  std::string_view kind = mnemonic.substr(4);
  SimSensor& s = u.s.sensors[static_cast<std::size_t>(channel - 1)];
  return kind == "ASV" ? s.asv : kind == "ASA" ? s.asa : kind == "TSM" ? s.tsm : s.ssm;
}

// The last character '1' to '5' gives index 0 to 4, so SaveR3 addresses rs232Properties[2].
int Rs232Index(std::string_view mnemonic) { return mnemonic.back() - '1'; }

const Entry kCatalogue[] = {
    // Identity: the same answer whatever the link type of the probe.
    {"OpenUB", Shape::kPlain, kBoth, nullptr},
    {"OpenIP", Shape::kPlain, kBoth, nullptr},
    {"OpenRS", Shape::kPlain, kBoth, nullptr},
    {"ReadDN", Shape::kPlain, kBoth, [](CSimUnit::Impl& u, const Command&) -> std::optional<std::string> { return u.s.deviceName; }},
    {"ReadUN", Shape::kPlain, kBoth, [](CSimUnit::Impl& u, const Command&) -> std::optional<std::string> { return u.s.unitName; }},
    {"ReadBV", Shape::kPlain, kBoth, [](CSimUnit::Impl& u, const Command&) -> std::optional<std::string> { return u.s.bootVersion; }},
    {"ReadAV", Shape::kPlain, kBoth, [](CSimUnit::Impl& u, const Command&) -> std::optional<std::string> { return u.s.appVersion; }},
    {"ReadRD", Shape::kPlain, kBoth, [](CSimUnit::Impl& u, const Command&) -> std::optional<std::string> { return u.s.releaseDate; }},
    {"ReadFP", Shape::kPlain, kBoth, [](CSimUnit::Impl& u, const Command&) -> std::optional<std::string> { return u.s.fpgaVersion; }},
    {"SaveUN", Shape::kValue, kApp,
     [](CSimUnit::Impl& u, const Command& c) -> std::optional<std::string> {
       // Names over 16 characters are refused rather than cut; shorter ones are padded with
       // spaces.
       if (c.value.size() > 16) return std::nullopt;
       u.s.unitName = PadUnitName(c.value);
       u.Changed();
       return kDone;
     }},
    // Network: saved values are reported at once and take effect on the restart of "(AppNET)".
    {"ReadMC", Shape::kPlain, kApp, [](CSimUnit::Impl& u, const Command&) -> std::optional<std::string> { return HexText(u.s.network.mac.data(), 6); }},
    {"ReadIP", Shape::kPlain, kApp, [](CSimUnit::Impl& u, const Command&) -> std::optional<std::string> { return HexText(u.s.network.ip.data(), 4); }},
    {"ReadSM", Shape::kPlain, kApp, [](CSimUnit::Impl& u, const Command&) -> std::optional<std::string> { return HexText(u.s.network.mask.data(), 4); }},
    {"ReadDG", Shape::kPlain, kApp, [](CSimUnit::Impl& u, const Command&) -> std::optional<std::string> { return HexText(u.s.network.gateway.data(), 4); }},
    {"ReadPT", Shape::kPlain, kApp,
     [](CSimUnit::Impl& u, const Command&) -> std::optional<std::string> {
       // The port is sent low byte first, so port 0x1F90 reads as "901F". SavePT reads the port
       // back in the same order.
       const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(u.s.network.port & 0xFF),
                                      static_cast<std::uint8_t>(u.s.network.port >> 8)};
       return HexText(bytes, 2);
     }},
    {"SaveMC", Shape::kValue, kApp, [](CSimUnit::Impl& u, const Command& c) { return SaveHex(u.s.network.mac.data(), 6, c.value, u); }},
    {"SaveIP", Shape::kValue, kApp, [](CSimUnit::Impl& u, const Command& c) { return SaveHex(u.s.network.ip.data(), 4, c.value, u); }},
    {"SaveSM", Shape::kValue, kApp, [](CSimUnit::Impl& u, const Command& c) { return SaveHex(u.s.network.mask.data(), 4, c.value, u); }},
    {"SaveDG", Shape::kValue, kApp, [](CSimUnit::Impl& u, const Command& c) { return SaveHex(u.s.network.gateway.data(), 4, c.value, u); }},
    {"SavePT", Shape::kValue, kApp,
     [](CSimUnit::Impl& u, const Command& c) -> std::optional<std::string> {
       std::uint8_t bytes[2];
       if (!ParseHexExact(c.value, bytes, 2)) return std::nullopt;
       u.s.network.port = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
       u.Changed();
       return kDone;
     }},
    {"AppNET", Shape::kPlain, kApp,
     [](CSimUnit::Impl& u, const Command&) -> std::optional<std::string> {
       // This only records the restart. DONE still goes out from HandleFrame, and Feed stops
       // taking bytes once a restart is pending.
       u.RequestRestart(SimRestart::kNetwork);
       return kDone;
     }},
    // RS-232 and IR control.
    {"ReadRC", Shape::kPlain, kApp, [](CSimUnit::Impl& u, const Command&) -> std::optional<std::string> { return Decimal(u.s.rs232ControlMode); }},
    {"ReadR1", Shape::kPlain, kApp, [](CSimUnit::Impl& u, const Command& c) -> std::optional<std::string> { return Decimal(u.s.rs232Properties[Rs232Index(c.mnemonic)]); }},
    {"ReadR2", Shape::kPlain, kApp, [](CSimUnit::Impl& u, const Command& c) -> std::optional<std::string> { return Decimal(u.s.rs232Properties[Rs232Index(c.mnemonic)]); }},
    {"ReadR3", Shape::kPlain, kApp, [](CSimUnit::Impl& u, const Command& c) -> std::optional<std::string> { return Decimal(u.s.rs232Properties[Rs232Index(c.mnemonic)]); }},
    {"ReadR4", Shape::kPlain, kApp, [](CSimUnit::Impl& u, const Command& c) -> std::optional<std::string> { return Decimal(u.s.rs232Properties[Rs232Index(c.mnemonic)]); }},
    {"ReadR5", Shape::kPlain, kApp, [](CSimUnit::Impl& u, const Command& c) -> std::optional<std::string> { return Decimal(u.s.rs232Properties[Rs232Index(c.mnemonic)]); }},
    {"ReadIC", Shape::kPlain, kApp, [](CSimUnit::Impl& u, const Command&) -> std::optional<std::string> { return Decimal(u.s.irControlMode); }},
    {"SaveRC", Shape::kValue, kApp, [](CSimUnit::Impl& u, const Command& c) { return SaveSmall(u.s.rs232ControlMode, c.value, u); }},
    {"SaveR1", Shape::kValue, kApp, [](CSimUnit::Impl& u, const Command& c) { return SaveSmall(u.s.rs232Properties[Rs232Index(c.mnemonic)], c.value, u); }},
    {"SaveR2", Shape::kValue, kApp, [](CSimUnit::Impl& u, const Command& c) { return SaveSmall(u.s.rs232Properties[Rs232Index(c.mnemonic)], c.value, u); }},
    {"SaveR3", Shape::kValue, kApp, [](CSimUnit::Impl& u, const Command& c) { return SaveSmall(u.s.rs232Properties[Rs232Index(c.mnemonic)], c.value, u); }},
    {"SaveR4", Shape::kValue, kApp, [](CSimUnit::Impl& u, const Command& c) { return SaveSmall(u.s.rs232Properties[Rs232Index(c.mnemonic)], c.value, u); }},
    {"SaveR5", Shape::kValue, kApp, [](CSimUnit::Impl& u, const Command& c) { return SaveSmall(u.s.rs232Properties[Rs232Index(c.mnemonic)], c.value, u); }},
    {"SaveIC", Shape::kValue, kApp, [](CSimUnit::Impl& u, const Command& c) { return SaveSmall(u.s.irControlMode, c.value, u); }},
    {"AppMRP", Shape::kPlain, kApp,
     [](CSimUnit::Impl& u, const Command&) -> std::optional<std::string> {
       // Only increments the counter, which is part of the saved state.
       ++u.s.rs232Applied;
       u.Changed();
       return kDone;
     }},
    // Output levels.
    {"ReadIRO", Shape::kChannel, kApp, [](CSimUnit::Impl& u, const Command& c) -> std::optional<std::string> { return Decimal(Output(u, c.mnemonic, c.channel)); }},
    {"ReadTRO", Shape::kChannel, kApp, [](CSimUnit::Impl& u, const Command& c) -> std::optional<std::string> { return Decimal(Output(u, c.mnemonic, c.channel)); }},
    {"ReadRSO", Shape::kChannel, kApp, [](CSimUnit::Impl& u, const Command& c) -> std::optional<std::string> { return Decimal(Output(u, c.mnemonic, c.channel)); }},
    {"SaveIRO", Shape::kChannelValue, kApp, [](CSimUnit::Impl& u, const Command& c) { return SaveInt(Output(u, c.mnemonic, c.channel), c.value, u); }},
    {"SaveTRO", Shape::kChannelValue, kApp, [](CSimUnit::Impl& u, const Command& c) { return SaveInt(Output(u, c.mnemonic, c.channel), c.value, u); }},
    {"SaveRSO", Shape::kChannelValue, kApp, [](CSimUnit::Impl& u, const Command& c) { return SaveInt(Output(u, c.mnemonic, c.channel), c.value, u); }},
    // Inputs.
    {"ReadASV", Shape::kChannel, kApp, [](CSimUnit::Impl& u, const Command& c) -> std::optional<std::string> { return Decimal(SensorField(u, c.mnemonic, c.channel)); }},
    {"ReadASA", Shape::kChannel, kApp, [](CSimUnit::Impl& u, const Command& c) -> std::optional<std::string> { return Decimal(SensorField(u, c.mnemonic, c.channel)); }},
    {"ReadTSM", Shape::kChannel, kApp, [](CSimUnit::Impl& u, const Command& c) -> std::optional<std::string> { return Decimal(SensorField(u, c.mnemonic, c.channel)); }},
    {"ReadSSM", Shape::kChannel, kApp, [](CSimUnit::Impl& u, const Command& c) -> std::optional<std::string> { return Decimal(SensorField(u, c.mnemonic, c.channel)); }},
    {"SaveASV", Shape::kChannelValue, kApp, [](CSimUnit::Impl& u, const Command& c) { return SaveInt(SensorField(u, c.mnemonic, c.channel), c.value, u); }},
    {"SaveASA", Shape::kChannelValue, kApp, [](CSimUnit::Impl& u, const Command& c) { return SaveInt(SensorField(u, c.mnemonic, c.channel), c.value, u); }},
    {"SaveTSM", Shape::kChannelValue, kApp, [](CSimUnit::Impl& u, const Command& c) { return SaveInt(SensorField(u, c.mnemonic, c.channel), c.value, u); }},
    {"SaveSSM", Shape::kChannelValue, kApp, [](CSimUnit::Impl& u, const Command& c) { return SaveInt(SensorField(u, c.mnemonic, c.channel), c.value, u); }},
    {"ReadSSS", Shape::kPlain, kApp, nullptr},  // answered from the live sensor state
    // Status.
    {"ReadIOS", Shape::kChannel, kApp, [](CSimUnit::Impl& u, const Command& c) -> std::optional<std::string> { return u.s.portStatus[static_cast<std::size_t>(c.channel - 1)]; }},
    {"ReadL1", Shape::kPlain, kApp, [](CSimUnit::Impl& u, const Command&) -> std::optional<std::string> { return u.s.relay[0]; }},
    {"ReadL2", Shape::kPlain, kApp, [](CSimUnit::Impl& u, const Command&) -> std::optional<std::string> { return u.s.relay[1]; }},
    {"ReadIS", Shape::kPlain, kApp, [](CSimUnit::Impl& u, const Command&) -> std::optional<std::string> { return u.s.irSensor; }},
    // Firmware.
    {"JumpBP", Shape::kPlain, kApp,
     [](CSimUnit::Impl& u, const Command&) -> std::optional<std::string> {
       // Like AppNET, this only records the restart, and DONE is still sent.
       u.RequestRestart(SimRestart::kToBootLoader);
       return kDone;
     }},
    {"DownFW", Shape::kPlain, kBoot, nullptr},  // hands over to the block transfer
    {"SaveAV", Shape::kValue, kBoot,
     [](CSimUnit::Impl& u, const Command& c) -> std::optional<std::string> {
       // Texts over 20 characters are refused; shorter ones are kept as given, without padding.
       if (c.value.size() > 20) return std::nullopt;
       u.s.storedVersion = std::string(c.value);
       u.Changed();
       return kOkay;
     }},
    {"SaveRD", Shape::kValue, kBoot,
     [](CSimUnit::Impl& u, const Command& c) -> std::optional<std::string> {
       if (c.value.size() > 20) return std::nullopt;
       u.s.storedDate = std::string(c.value);
       u.Changed();
       return kOkay;
     }},
    {"JumpAP", Shape::kPlain, kBoot,
     [](CSimUnit::Impl& u, const Command&) -> std::optional<std::string> {
       u.RequestRestart(SimRestart::kToApplication);
       return kDone;
     }},
};

const Entry* FindEntry(std::string_view mnemonic) {
  // This is a linear scan with an exact, case-sensitive match.
  for (const Entry& e : kCatalogue)
    if (e.mnemonic == mnemonic) return &e;
  return nullptr;
}

bool ShapeMatches(Shape shape, const Command& c) {
  // A command must carry exactly the parts its shape asks for, so "ReadIRO" without a channel and
  // "ReadRC[1]" are both refused. The 1 to 8 range check protects the direct indexing in Output,
  // SensorField and ReadIOS.
  bool wantChannel = shape == Shape::kChannel || shape == Shape::kChannelValue;
  bool wantValue = shape == Shape::kValue || shape == Shape::kChannelValue;
  if (c.hasChannel != wantChannel || c.hasValue != wantValue) return false;
  return !wantChannel || (c.channel >= 1 && c.channel <= 8);
}

std::string SensorStatus(const SimUnitState& s) {
  // Bit i is set when sensor i's ssm is 1, 2 or 3 and its signal reaches the threshold that mode
  // selects. Mode 1 selects asv, mode 2 asa and mode 3 tsm. For example, sensor 0 with ssm 2, asa
  // 40 and signal 55 sets bit 0, which alone gives "01". Sensor 7 is the high bit, so all eight
  // sensing gives "FF".
  unsigned bits = 0;
  for (int i = 0; i < 8; ++i) {
    const SimSensor& sensor = s.sensors[static_cast<std::size_t>(i)];
    int reference = sensor.ssm == 1 ? sensor.asv : sensor.ssm == 2 ? sensor.asa : sensor.tsm;
    bool sensing = sensor.ssm >= 1 && sensor.ssm <= 3;
    if (sensing && reference <= s.signal[static_cast<std::size_t>(i)]) bits |= 1u << i;
  }
  const std::uint8_t byte = static_cast<std::uint8_t>(bits);
  return HexText(&byte, 1);
}

}  // namespace

// These are public wrappers over the local helpers.
std::string SimClockText(const SimClock& clock) { return FormatClock(clock); }
std::string SimSensorStatus(const SimUnitState& state) { return SensorStatus(state); }

void CSimUnit::Impl::Note(SimTraceEntry::Kind kind, std::string text) {
  SimTraceEntry entry;
  // The time comes from nowMs when one is set; otherwise it is milliseconds on the steady clock
  // since created.
  entry.timeMs = nowMs ? nowMs()
                       : std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - created)
                             .count();
  entry.kind = kind;
  entry.text = std::move(text);
  // The sink sees each entry before it joins the bounded trace. At kTraceLimit the oldest entry is
  // dropped.
  if (traceSink) traceSink(entry);
  if (trace.size() >= kTraceLimit) trace.pop_front();
  trace.push_back(std::move(entry));
}

// Clears both reception buffers and every per-conversation flag, and cancels a running block
// transfer.
void CSimUnit::Impl::ResetReception() {
  inFrame = false;
  frameTooLong = false;
  frame.clear();
  line.clear();
  lineTooLong = false;
  // A held status answer belonged to the conversation that is gone.
  statusLate = false;
  heldStatus.clear();
  tearRequested = false;
  if (transfer.Active()) {
    transfer.Cancel();
    Note(SimTraceEntry::Kind::kEvent, "transfer dropped");
  }
}

void CSimUnit::Impl::RequestRestart(SimRestart kind) {
  // Only the kind is stored, so a later request before Feed acts replaces an earlier one.
  pending = kind;
  Note(SimTraceEntry::Kind::kEvent, "restart requested");
}

bool CSimUnit::Impl::Ignored(std::string_view mnemonic) const {
  // The mnemonic must match an entry of neverAnswer exactly.
  return std::find(faults.neverAnswer.begin(), faults.neverAnswer.end(), mnemonic) !=
         faults.neverAnswer.end();
}

const SimPhaseFault* CSimUnit::Impl::CommandFault(std::string_view mnemonic) {
  // Every received mnemonic is counted, recognised or not, so occurrences count attempts,
  // including ones later refused. Each fault fires at most once, on the occurrence equal to its
  // count. For example, occurrence 2 for ReadDN fires on the second ReadDN only.
  auto it = commandCounts.find(mnemonic);
  if (it == commandCounts.end()) it = commandCounts.emplace(std::string(mnemonic), 0).first;
  const int count = ++it->second;
  for (std::size_t i = 0; i < faults.phaseFaults.size(); ++i) {
    const SimPhaseFault& f = faults.phaseFaults[i];
    if (phaseFired[i] || f.mnemonic != mnemonic || f.occurrence != count) continue;
    phaseFired[i] = true;
    return &f;
  }
  return nullptr;
}

const SimPhaseFault* CSimUnit::Impl::TransferFault(long answer) {
  for (std::size_t i = 0; i < faults.phaseFaults.size(); ++i) {
    const SimPhaseFault& f = faults.phaseFaults[i];
    // Only faults with an empty mnemonic apply to the transfer. Answer 0 is the answer to the
    // start, and n is the nth echo, as numbered in HandleByte.
    if (phaseFired[i] || !f.mnemonic.empty() || f.transferAnswer != answer) continue;
    phaseFired[i] = true;
    return &f;
  }
  return nullptr;
}

bool CSimUnit::Impl::ApplyCommandFault(const SimPhaseFault& fault, std::string& out) {
  // Returns whether normal handling goes on, and only noise lets the real answer follow. Wrong
  // reply sends ERROR in place of the answer. Tear sets tearRequested, which Feed checks before
  // each further byte.
  switch (fault.kind) {
    case SimFaultKind::kSilence:
      Note(SimTraceEntry::Kind::kEvent, "fault: no answer");
      return false;
    case SimFaultKind::kWrongReply:
      Note(SimTraceEntry::Kind::kEvent, "fault: wrong answer");
      SendFramed("ERROR", out);
      return false;
    case SimFaultKind::kTear:
      Note(SimTraceEntry::Kind::kEvent, "fault: link torn");
      tearRequested = true;
      return false;
    case SimFaultKind::kNoise:
      Note(SimTraceEntry::Kind::kEvent, "fault: noise");
      out += kFaultNoise;
      return true;
  }
  return true;
}

void CSimUnit::Impl::SendFramed(std::string_view content, std::string& out) {
  // With noise on, the five junk strings go before replies in turn. None of them holds a
  // parenthesis, so they stay outside any frame. Only the framed reply is traced.
  if (faults.noise) {
    static constexpr std::string_view kNoise[] = {"\r\n", "~\r\n", "#!", "\n\n", " .\r"};
    out += kNoise[noiseIndex++ % std::size(kNoise)];
  }
  std::string reply = "(" + std::string(content) + ")";
  out += reply;
  Note(SimTraceEntry::Kind::kSent, std::move(reply));
}

void CSimUnit::Impl::SendRaw(std::string_view bytes, std::string& out) {
  // The bytes are sent without parentheses; the clock answer uses this.
  out += bytes;
  Note(SimTraceEntry::Kind::kSent, std::string(bytes));
}

void CSimUnit::Impl::HandleFrame(std::string_view content, std::string& out) {
  // Faults are looked up before the catalogue, so they can hit unknown or ill-shaped commands too.
  // A refused command gets no answer at all.
  Note(SimTraceEntry::Kind::kReceived, "(" + std::string(content) + ")");
  std::optional<Command> cmd = ParseCommand(content);
  if (!cmd) return;
  if (const SimPhaseFault* fault = CommandFault(cmd->mnemonic)) {
    if (!ApplyCommandFault(*fault, out)) return;
  }
  const Entry* entry = FindEntry(cmd->mnemonic);
  if (!entry || !ShapeMatches(entry->shape, *cmd) || Ignored(cmd->mnemonic)) return;
  int mode = s.mode == SimMode::kApplication ? kApp : kBoot;
  if (!(entry->modes & mode)) return;

  // Any command starting with Open that passed the checks above is one of the three probes, and it
  // answers the identity of the current mode.
  if (cmd->mnemonic.substr(0, 4) == "Open") {
    SendFramed(s.mode == SimMode::kApplication ? kApplicationIdentity : kBootIdentity, out);
  } else if (cmd->mnemonic == "ReadSSS") {
    SendStatus(out);
  } else if (cmd->mnemonic == "DownFW") {
    SendFramed(kOkay, out);
    // The echo fault settings are handed over before Begin so that the transfer starts with them.
    transfer.SetWrongEchoAt(faults.wrongEchoAt);
    transfer.SetWrongEchoesFrom(faults.wrongEchoesFrom);
    transfer.Begin();
    Note(SimTraceEntry::Kind::kEvent, "transfer started");
  } else if (std::optional<std::string> reply = entry->run(*this, *cmd)) {
    SendFramed(*reply, out);
    const std::string_view m = cmd->mnemonic;
    // With lateStatusAfterWrite, the first ReadSSS after a sensor write holds its answer back
    // until the next ReadSSS.
    if (faults.lateStatusAfterWrite &&
        (m == "SaveSSM" || m == "SaveASV" || m == "SaveASA" || m == "SaveTSM")) {
      statusLate = true;
    }
  }
}

void CSimUnit::Impl::SendStatus(std::string& out) {
  // A held status keeps its value from the moment it was held. For example: a write, then ReadSSS
  // sends nothing, then the next ReadSSS sends the held status followed by the current one.
  const std::string status = SensorStatus(s);
  if (statusLate) {
    statusLate = false;
    heldStatus = status;
    Note(SimTraceEntry::Kind::kEvent, "status answer held back");
    return;
  }
  if (!heldStatus.empty()) {
    SendFramed(heldStatus, out);
    heldStatus.clear();
  }
  SendFramed(status, out);
}

void CSimUnit::Impl::HandleLine(std::string_view text, std::string& out) {
  Note(SimTraceEntry::Kind::kReceived, std::string(text));
  // The keyword is the text before the first '['. Faults and neverAnswer apply to it as they do to
  // frames, and lines are ignored in boot-loader mode.
  std::string_view keyword = text.substr(0, text.find('['));
  if (const SimPhaseFault* fault = CommandFault(keyword)) {
    if (!ApplyCommandFault(*fault, out)) return;
  }
  if (Ignored(keyword) || s.mode != SimMode::kApplication) return;
  // sscanf needs a NUL-terminated copy.
  std::string copy(text);
  char tail = 0;
  if (text == "GETRTC") {
    SendRaw(FormatClock(s.clock), out);
  } else if (keyword == "SETDATE") {
    SimClock c = s.clock;
    int yy = -1;
    // The fields run in the order day of week, month, day, two-digit year. sscanf returns 4 both
    // when ']' ends the line and when it is missing, so the last character is checked as well. A
    // fifth conversion means text follows ']'.
    if (std::sscanf(copy.c_str(), "SETDATE[%d.%d-%d-%d]%c", &c.dayOfWeek, &c.month, &c.day, &yy,
                    &tail) != 4 || text.back() != ']' || yy < 0 || yy > 99)
      return;
    // The two-digit year yy is stored as 2000 + yy.
    c.year = 2000 + yy;
    if (!ValidClock(c)) return;
    s.clock = c;
    // SETDATE changes the clock without any answer.
    Changed();
  } else if (keyword == "SETTIME") {
    // The time line ends the clock setting, so it alone is acknowledged.
    SimClock c = s.clock;
    if (std::sscanf(copy.c_str(), "SETTIME[%d:%d:%d]%c", &c.hour, &c.minute, &c.second, &tail) !=
            3 || text.back() != ']' || !ValidClock(c))
      return;
    s.clock = c;
    Changed();
    // The answer is "Done" in mixed case, unlike the DONE of frame commands.
    SendFramed("Done", out);
  }
  // "SEQN..." opens a TCP/IP conversation and needs no answer; other lines are noise.
}

void CSimUnit::Impl::HandleByte(char c, std::string& out) {
  // While a transfer runs, every byte goes to the block receiver and framing is bypassed.
  if (transfer.Active()) {
    const bool waitingStart = transfer.WaitingForStart();
    const long echoesBefore = transfer.EchoCount();
    const std::size_t answerAt = out.size();
    const CSimBlockReceiver::Outcome outcome = transfer.Handle(c, out);
    if (out.size() > answerAt) {
      // Numbers the reply for TransferFault: 0 for the answer to the start, the new echo count
      // when this byte produced an echo, and -1 otherwise, in which case no fault applies.
      const long answer = waitingStart ? 0 : transfer.EchoCount() > echoesBefore ? transfer.EchoCount() : -1;
      if (const SimPhaseFault* fault = answer >= 0 ? TransferFault(answer) : nullptr) {
        switch (fault->kind) {
          case SimFaultKind::kSilence:
            Note(SimTraceEntry::Kind::kEvent, "fault: no transfer answer");
            out.resize(answerAt);
            break;
          case SimFaultKind::kWrongReply:
            Note(SimTraceEntry::Kind::kEvent, "fault: wrong transfer answer");
            // The start answer becomes 'N', and an echo has its low bit flipped, so '3' becomes
            // '2'.
            out[answerAt] = waitingStart ? 'N' : static_cast<char>(out[answerAt] ^ 1);
            break;
          case SimFaultKind::kTear:
            Note(SimTraceEntry::Kind::kEvent, "fault: link torn in the transfer");
            out.resize(answerAt);
            tearRequested = true;
            break;
          case SimFaultKind::kNoise:
            Note(SimTraceEntry::Kind::kEvent, "fault: noise in the transfer");
            out.insert(answerAt, kFaultNoise);
            break;
        }
      }
    }
    switch (outcome) {
      case CSimBlockReceiver::Outcome::kContinue:
        break;
      case CSimBlockReceiver::Outcome::kFinished:
        // The received image replaces the stored one only when the transfer finishes.
        s.image = transfer.Image();
        Changed();
        Note(SimTraceEntry::Kind::kEvent,
             "transfer complete: " + std::to_string(transfer.Blocks()) + " blocks" +
                 (transfer.HadBadDigits() ? " (non-hex characters taken as 0)" : ""));
        break;
      case CSimBlockReceiver::Outcome::kAborted:
        Note(SimTraceEntry::Kind::kEvent, "transfer abandoned by the tool");
        // The byte that ended the transfer is fed again so that the framing below can take it, for
        // example a '(' that starts the tool's next command.
        HandleByte(c, out);
        return;
    }
    // Setting wrongEchoAt to -1 makes this note appear only once.
    if (faults.wrongEchoAt > 0 && transfer.WrongEchoSent()) {
      Note(SimTraceEntry::Kind::kEvent, "wrong echo at character " + std::to_string(faults.wrongEchoAt));
      faults.wrongEchoAt = -1;
    }
    // This fires once. silent then makes Feed drop every later byte.
    if (faults.silentAfterBlocks >= 0 && transfer.Blocks() >= faults.silentAfterBlocks) {
      Note(SimTraceEntry::Kind::kEvent,
           "silent after " + std::to_string(transfer.Blocks()) + " blocks");
      faults.silentAfterBlocks = -1;
      // The echo that completed the block still goes out; nothing after it does.
      silent = true;
    }
    return;
  }

  // A '(' always starts a new frame, even inside one, and throws away a half-received frame and
  // any partial line.
  if (c == '(') {
    inFrame = true;
    frameTooLong = false;
    frame.clear();
    line.clear();
    lineTooLong = false;
    return;
  }
  // Bytes are kept up to kMaxFrame. Beyond that the frame is only marked and dropped at its ')',
  // so an overlong frame is never read as a shorter command.
  if (inFrame) {
    if (c == ')') {
      inFrame = false;
      if (frameTooLong) Note(SimTraceEntry::Kind::kEvent, "overlong frame dropped");
      else HandleFrame(frame, out);
      frame.clear();
    } else if (frame.size() < kMaxFrame) {
      frame += c;
    } else {
      frameTooLong = true;
    }
    return;
  }
  // Outside frames, CR or LF ends a line. The empty line between a CR and its LF is skipped.
  if (c == '\r' || c == '\n') {
    if (!line.empty() && !lineTooLong) HandleLine(line, out);
    line.clear();
    lineTooLong = false;
  } else if (line.size() < kMaxLine) {
    line += c;
  } else {
    lineTooLong = true;
  }
}

CSimUnit::CSimUnit(SimModel model, SimMode mode) : m_impl(std::make_unique<Impl>()) {
  m_impl->s.model = model;
  m_impl->s.mode = mode;
  // The device name follows the model passed in.
  m_impl->s.deviceName = DefaultDeviceName(model);
}

CSimUnit::~CSimUnit() = default;
CSimUnit::CSimUnit(CSimUnit&&) noexcept = default;
CSimUnit& CSimUnit::operator=(CSimUnit&&) noexcept = default;

// Handles the bytes in order and returns all replies together. The first byte after a restart
// request, a tear or silence ends the loop, and the remaining bytes are dropped rather than kept.
std::string CSimUnit::Feed(std::string_view bytesFromTool) {
  std::string out;
  for (char c : bytesFromTool) {
    if (m_impl->silent || m_impl->pending != SimRestart::kNone || m_impl->tearRequested) break;
    m_impl->HandleByte(c, out);
    // The handler is called right after the byte that set pending. Unless it clears pending, the
    // next byte ends the loop.
    if (m_impl->pending != SimRestart::kNone && m_impl->restartHandler)
      m_impl->restartHandler(m_impl->pending);
  }
  return out;
}

}  // namespace cv
