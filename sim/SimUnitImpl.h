#pragma once
// Inside of CSimUnit, shared by its command handling and its accessors.
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "sim/SimBlockReceiver.h"
#include "sim/SimState.h"
#include "sim/SimUnit.h"

namespace cv {

struct CSimUnit::Impl {
  SimUnitState s;
  SimFaults faults;
  SimRestart pending = SimRestart::kNone;
  std::function<void(SimRestart)> restartHandler;
  bool silent = false;  // a fault has silenced the unit until it is power-cycled

  // Command reception: a "(...)" frame, or a line outside frames (clock lines, sequence open).
  bool inFrame = false;
  bool frameTooLong = false;
  std::string frame;
  std::string line;
  bool lineTooLong = false;
  CSimBlockReceiver transfer;
  unsigned noiseIndex = 0;
  // lateStatusAfterWrite: a sensor write was acknowledged, so the next status answer is held;
  // heldStatus is that answer until the next status read sends it.
  bool statusLate = false;
  std::string heldStatus;
  // Phase faults: commands received per mnemonic since the faults were set, which faults have
  // fired, and a tear waiting for the transport.
  std::map<std::string, int, std::less<>> commandCounts;
  std::vector<bool> phaseFired;
  bool tearRequested = false;

  std::chrono::steady_clock::time_point created = std::chrono::steady_clock::now();
  std::function<std::int64_t()> nowMs;
  std::deque<SimTraceEntry> trace;
  std::function<void(const SimTraceEntry&)> traceSink;
  std::uint64_t revision = 0;

  void Note(SimTraceEntry::Kind kind, std::string text);
  void Changed() { ++revision; }
  void ResetReception();

  void HandleByte(char c, std::string& out);
  void HandleFrame(std::string_view content, std::string& out);
  void HandleLine(std::string_view text, std::string& out);
  void SendFramed(std::string_view content, std::string& out);
  void SendRaw(std::string_view bytes, std::string& out);
  // The status answer, or nothing now and two answers with the next read (lateStatusAfterWrite).
  void SendStatus(std::string& out);
  void RequestRestart(SimRestart kind);
  bool Ignored(std::string_view mnemonic) const;
  // Counts a received command and returns the phase fault it triggers, if any (marked fired).
  const SimPhaseFault* CommandFault(std::string_view mnemonic);
  // The phase fault of a transfer answer (0: the "A" after "S", K: echo K), if any.
  const SimPhaseFault* TransferFault(long answer);
  // Acts on a command's fault before the command is handled; false when it is not to be handled.
  bool ApplyCommandFault(const SimPhaseFault& fault, std::string& out);
};

}  // namespace cv

namespace cv {
// The 28-byte answer to the clock query, and the SSS text of a state.
std::string SimClockText(const SimClock& clock);
std::string SimSensorStatus(const SimUnitState& state);
}  // namespace cv
