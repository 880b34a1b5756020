// The simulated unit's command parser fed any bytes from the tool, in either firmware and with
// its faults, through restarts, new connections and power cycles; and its state file reader.
//
// Input: a set-up byte (bit 0 boot loader, bit 1 CV3100, bit 2 noise, bit 3 late status, bit 4
// one phase fault described by the next two bytes, bit 7 read the rest as a state file
// instead), then events: a length byte and that many bytes from the tool (length 0xFE: a new
// connection, 0xFF: a power cycle).
//
// Checked: every answer outside a transfer is whole frames "(...)" with nothing nested, the
// clock's 28 bytes, or noise without parentheses; an answer is never more than a bounded amount
// per byte received; a pending restart completes; a state file that reads writes back the same
// text.
#include <iterator>
#include <string>
#include <string_view>

#include "FuzzInput.h"
#include "sim/SimUnit.h"

namespace cv::fuzz {
namespace {

void CheckAnswer(std::string_view answer, std::size_t received) {
  // The longest answer is a few frames of stored texts, plus a held status answer.
  CV_FUZZ_CHECK(answer.size() <= 200 * (received + 1));
  bool inFrame = false;
  std::size_t frameLength = 0;
  for (const char c : answer) {
    if (c == '(') {
      CV_FUZZ_CHECK(!inFrame);
      inFrame = true;
      frameLength = 0;
    } else if (c == ')') {
      CV_FUZZ_CHECK(inFrame);
      inFrame = false;
    } else if (inFrame) {
      CV_FUZZ_CHECK(++frameLength <= 82);
    }
  }
  CV_FUZZ_CHECK(!inFrame);
}

void FuzzStateFile(std::string_view text) {
  CSimUnit unit;
  std::string error;
  if (!unit.FromText(text, &error)) {
    CV_FUZZ_CHECK(!error.empty());
    CV_FUZZ_CHECK(unit.ToText() == CSimUnit().ToText());
    return;
  }
  const std::string written = unit.ToText();
  CSimUnit again;
  CV_FUZZ_CHECK(again.FromText(written, &error));
  CV_FUZZ_CHECK(again.ToText() == written);
}

}  // namespace
}  // namespace cv::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace cv;
  using namespace cv::fuzz;
  CFuzzInput in(data, size);
  const std::uint8_t setup = in.Byte();
  if (setup & 0x80) {
    const auto rest = in.Rest();
    FuzzStateFile({reinterpret_cast<const char*>(rest.data()), rest.size()});
    return 0;
  }
  CSimUnit unit(setup & 2 ? SimModel::kCV3100 : SimModel::kCV3200,
                setup & 1 ? SimMode::kBootLoader : SimMode::kApplication);
  SimFaults faults;
  faults.noise = (setup & 4) != 0;
  faults.lateStatusAfterWrite = (setup & 8) != 0;
  if (setup & 0x10) {
    static constexpr const char* kTriggers[] = {"OpenUB", "ReadDN", "ReadSSS", "GETRTC", "SETTIME",
                                                "DownFW", "SaveAV", "JumpAP", "AppNET", "SaveIRO"};
    const std::uint8_t what = in.Byte();
    const std::uint8_t when = in.Byte();
    SimPhaseFault fault;
    fault.kind = static_cast<SimFaultKind>(what & 3);
    if (what & 4) {
      fault.transferAnswer = when;  // 0: the first "A", else an echo
    } else {
      fault.mnemonic = kTriggers[(what >> 3) % std::size(kTriggers)];
      fault.occurrence = 1 + when % 4;
    }
    faults.phaseFaults.push_back(fault);
  }
  unit.SetFaults(faults);
  unit.SetTimeSource([] { return std::int64_t{0}; });

  while (!in.Empty()) {
    const std::uint8_t length = in.Byte();
    if (length == 0xFE) {
      unit.ResetLink();
      continue;
    }
    if (length == 0xFF) {
      unit.PowerCycle();
      CV_FUZZ_CHECK(unit.PendingRestart() == SimRestart::kNone);
      continue;
    }
    const auto bytes = in.Bytes(length);
    const bool inTransfer = unit.TransferActive();
    const std::string answer = unit.Feed({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    if (!inTransfer && !unit.TransferActive()) CheckAnswer(answer, bytes.size());
    // A torn link stops the unit until its transport has reset the link.
    if (unit.TearRequested()) {
      CV_FUZZ_CHECK(unit.Feed("(OpenUB)").empty());
      unit.ResetLink();
      CV_FUZZ_CHECK(!unit.TearRequested());
    }
    if (unit.PendingRestart() != SimRestart::kNone) {
      unit.CompleteRestart();
      CV_FUZZ_CHECK(unit.PendingRestart() == SimRestart::kNone);
    }
  }
  return 0;
}
