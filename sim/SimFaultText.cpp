/*
 * Turns phase faults from text into SimPhaseFault values and back again. ParsePhaseFault splits
 * the text at its first '@', looks the kind up in kKinds, and reads the trigger as start, echo:K,
 * or a mnemonic with an optional #N. ParsePhaseFaults runs it on each trimmed line and stops at
 * the first line that fails. PhaseFaultText reverses the mapping through the same table.
 */
#include "sim/SimFaultText.h"

#include <cctype>

#include "sim/SimText.h"

namespace cv {
namespace {

// Parsing and printing both use this table, so a kind added here is accepted and written back
// under the same name.
constexpr std::pair<std::string_view, SimFaultKind> kKinds[] = {
    {"silence", SimFaultKind::kSilence},
    {"wrong", SimFaultKind::kWrongReply},
    {"tear", SimFaultKind::kTear},
    {"noise", SimFaultKind::kNoise},
};

// Fills *error only when the caller passed a place for it; the empty result lets callers return
// this call directly.
std::optional<SimPhaseFault> Bad(std::string* error, std::string_view written, const char* why) {
  if (error) *error = "bad fault '" + std::string(written) + "': " + why;
  return std::nullopt;
}

// A leading '-' is refused before ParseInt runs, and anything below 1 fails, so "0" and "-3" are
// both rejected.
bool Positive(std::string_view text, long& value) {
  int v = 0;
  if (text.empty() || text.front() == '-' || !ParseInt(text, v) || v < 1) return false;
  value = v;
  return true;
}

}  // namespace

std::optional<SimPhaseFault> ParsePhaseFault(std::string_view written, std::string* error) {
  const std::size_t at = written.find('@');
  if (at == std::string_view::npos) return Bad(error, written, "KIND@TRIGGER expected");
  SimPhaseFault fault;
  bool known = false;
  for (const auto& [name, kind] : kKinds) {
    if (written.substr(0, at) == name) {
      fault.kind = kind;
      known = true;
    }
  }
  if (!known) return Bad(error, written, "the kind is silence, wrong, tear or noise");
  const std::string_view trigger = written.substr(at + 1);
  if (trigger == "start") {
    // A transferAnswer of 0 marks the start trigger, while echo:K always has K >= 1, so
    // PhaseFaultText can tell the two apart.
    fault.transferAnswer = 0;
    return fault;
  }
  if (trigger.starts_with("echo:")) {
    if (!Positive(trigger.substr(5), fault.transferAnswer)) return Bad(error, written, "echo:K needs K >= 1");
    return fault;
  }
  // With no '#', find gives npos and substr keeps the whole trigger; "wrong@OpenUB#3" yields
  // mnemonic "OpenUB" and occurrence 3.
  const std::size_t hash = trigger.find('#');
  const std::string_view mnemonic = trigger.substr(0, hash);
  if (mnemonic.empty()) return Bad(error, written, "no mnemonic");
  for (const char c : mnemonic) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return Bad(error, written, "a mnemonic is letters and digits");
  }
  fault.mnemonic = std::string(mnemonic);
  if (hash != std::string_view::npos) {
    long n = 0;
    if (!Positive(trigger.substr(hash + 1), n)) return Bad(error, written, "#N needs N >= 1");
    fault.occurrence = static_cast<int>(n);
  }
  return fault;
}

std::optional<std::vector<SimPhaseFault>> ParsePhaseFaults(std::string_view text, std::string* error) {
  std::vector<SimPhaseFault> faults;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line with no newline takes the rest of the text and ends the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.remove_suffix(1);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) line.remove_prefix(1);
    // Trimming comes first, so an indented '#' line is skipped as well.
    if (line.empty() || line.front() == '#') continue;
    std::optional<SimPhaseFault> fault = ParsePhaseFault(line, error);
    if (!fault) return std::nullopt;
    faults.push_back(*fault);
  }
  return faults;
}

std::string PhaseFaultText(const SimPhaseFault& fault) {
  std::string text;
  for (const auto& [name, kind] : kKinds) {
    if (kind == fault.kind) text = name;
  }
  text += '@';
  if (!fault.mnemonic.empty()) {
    text += fault.mnemonic;
    // An occurrence of 1 is left out, so "wrong@OpenUB#1" is written back as "wrong@OpenUB".
    if (fault.occurrence != 1) text += "#" + std::to_string(fault.occurrence);
  } else if (fault.transferAnswer == 0) {
    text += "start";
  } else {
    text += "echo:" + std::to_string(fault.transferAnswer);
  }
  return text;
}

}  // namespace cv
