#pragma once
// The unit's side of the firmware block transfer: answers the signal letters with "A", echoes
// the two numbers and every character of the hex text, and reassembles the image block by block.
#include <cstdint>
#include <string>
#include <vector>

namespace cv {

class CSimBlockReceiver {
 public:
  enum class Outcome {
    kContinue,  // the byte belonged to the transfer
    kFinished,  // "X" answered: the image is complete
    kAborted,   // a parenthesis: the tool has given up; the byte starts a command again
  };

  // The download was acknowledged: wait for "S".
  void Begin();
  void Cancel();
  bool Active() const { return m_phase != Phase::kIdle; }
  // The next "S" is answered with the "A" that opens the exchange.
  bool WaitingForStart() const { return m_phase == Phase::kWaitStart; }

  // Handles one byte from the tool and appends the unit's answer to `answer`.
  Outcome Handle(char c, std::string& answer);

  // The characters echoed since Begin, and which one (1-based) to echo wrong; -1 for none.
  long EchoCount() const { return m_echoCount; }
  void SetWrongEchoAt(long position) { m_wrongEchoAt = position; }
  // From the position-th echo on, every echo is wrong; -1 for never.
  void SetWrongEchoesFrom(long position) { m_wrongEchoesFrom = position; }
  bool WrongEchoSent() const { return m_wrongEchoSent; }

  int Blocks() const { return m_blocks; }
  bool HadBadDigits() const { return m_badDigits; }
  // Everything received so far, whole blocks only.
  const std::vector<std::uint8_t>& Image() const { return m_image; }

 private:
  enum class Phase { kIdle, kWaitStart, kFirstNumber, kSecondNumber, kWaitOpen, kData, kWaitEnd };

  void Echo(char c, std::string& answer);

  Phase m_phase = Phase::kIdle;
  int m_position = 0;  // characters of the current number or block
  long m_echoCount = 0;
  long m_wrongEchoAt = -1;
  long m_wrongEchoesFrom = -1;
  bool m_wrongEchoSent = false;
  int m_blocks = 0;
  bool m_badDigits = false;
  std::vector<std::uint8_t> m_block;
  std::vector<std::uint8_t> m_image;
};

}  // namespace cv
