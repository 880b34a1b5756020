#pragma once
// A scripted Corvane unit for firmware-engine tests on the virtual clock. It answers the framed
// commands as the boot loader or the application does, plays the boot loader's side of the block
// transfer (echo, "A" signals) and rebuilds the image it received, and can be told to misbehave.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace cv::test {

class CScriptedUnit {
 public:
  // Where the unit's bytes go (a fake link's Deliver).
  std::function<void(const std::string&)> send;

  // Identity and values.
  bool inBootLoader = true;
  std::string deviceName = "ZN-CV3100";
  std::string unitName = "Lobby";
  std::string bootVersion = "1.10";
  std::string appVersion = "2.01";
  std::string releaseDate = "2019-06-30";

  // Misbehaviour.
  std::map<std::string, std::string> replyOverride;  // command -> reply sent instead
  std::set<std::string> unanswered;                  // commands never answered
  int silentAfterDataChars = -1;  // stop answering once this many hex characters came in
  int corruptEchoAt = -1;         // echo a wrong character for this hex character
  int answerProbesFrom = 1;       // the first identity probe this unit answers (1 = every)
  bool strayBeforeSignal = false; // sends a noise byte before every "A"

  // What the unit saw.
  std::vector<std::string> commands;  // every framed command, in order
  std::vector<std::uint8_t> image;    // bytes rebuilt from the echoed hex text
  std::string storedVersion, storedDate;
  bool applicationStarted = false;
  int bytesAfterMismatch = 0;  // bytes written to the unit after its corrupted echo
  int dataChars = 0;

  // Everything the engine writes, in the pieces it writes them.
  void OnWrite(const std::string& bytes);

 private:
  void OnCommand(const std::string& command);
  void OnTransferByte(char c);
  void Reply(const std::string& text);
  void Signal();

  enum class Phase { kCommands, kNumbers, kData };
  Phase m_phase = Phase::kCommands;
  int m_probes = 0;
  bool m_mismatchSent = false;
  bool m_silent = false;
  std::string m_hexPair;
  std::string m_out;
  int m_blockChars = 0;
};

}  // namespace cv::test
