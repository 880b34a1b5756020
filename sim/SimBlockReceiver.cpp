/*
 * Plays the unit's side of a firmware block transfer, one byte from the tool at a time. Begin
 * clears everything and waits for "S", answered with "A"; two two-character numbers follow and are
 * echoed. After "O" is answered, each block is 512 hex characters, echoed and packed into 256
 * bytes. "F" opens another block and "X" ends the transfer; a parenthesis in any active phase
 * aborts it. Echo can corrupt chosen echoes on demand to test the tool's checks.
 */
#include "sim/SimBlockReceiver.h"

#include "sim/SimText.h"

namespace cv {
namespace {

constexpr int kBlockBytes = 256;
// Each byte arrives as two hex characters.
constexpr int kBlockChars = 2 * kBlockBytes;

}  // namespace

void CSimBlockReceiver::Begin() {
  m_phase = Phase::kWaitStart;
  m_position = 0;
  m_echoCount = 0;
  m_wrongEchoSent = false;
  m_blocks = 0;
  m_badDigits = false;
  m_block.clear();
  m_image.clear();
}

void CSimBlockReceiver::Cancel() { m_phase = Phase::kIdle; }

// Counts every echo, including both numbers; the limits set to -1 never match because the count
// starts at 1. With the wrong echo set at 3, the first character of the second number is the one
// corrupted.
void CSimBlockReceiver::Echo(char c, std::string& answer) {
  ++m_echoCount;
  if (m_echoCount == m_wrongEchoAt || (m_wrongEchoesFrom > 0 && m_echoCount >= m_wrongEchoesFrom)) {
    // Any other printable character will do; flipping the low bit keeps it printable.
    c = static_cast<char>(c ^ 1);
    m_wrongEchoSent = true;
  }
  answer += c;
}

CSimBlockReceiver::Outcome CSimBlockReceiver::Handle(char c, std::string& answer) {
  // Bytes that arrive before Begin or after Cancel are not part of any transfer.
  if (m_phase == Phase::kIdle) return Outcome::kAborted;
  // Neither the numbers nor the hex text ever hold a parenthesis: the tool is talking in
  // commands again (a new run after a failed one), so the transfer is over.
  if (c == '(' || c == ')') {
    m_phase = Phase::kIdle;
    return Outcome::kAborted;
  }
  switch (m_phase) {
    case Phase::kWaitStart:
      if (c == 'S') {
        answer += 'A';
        m_phase = Phase::kFirstNumber;
        m_position = 0;
      }
      break;
    case Phase::kFirstNumber:
    case Phase::kSecondNumber:
      Echo(c, answer);
      // Each number is exactly two characters; they are echoed but not decoded.
      if (++m_position == 2) {
        m_position = 0;
        m_phase = m_phase == Phase::kFirstNumber ? Phase::kSecondNumber : Phase::kWaitOpen;
      }
      break;
    case Phase::kWaitOpen:
      if (c == 'O') {
        answer += 'A';
        m_phase = Phase::kData;
        m_position = 0;
        m_block.assign(kBlockBytes, 0);
      }
      break;
    case Phase::kData: {
      Echo(c, answer);
      int value = HexDigit(c);
      // A non-hex character still counts as a position and packs as 0, so the block completes and
      // the fault is only flagged.
      if (value < 0) {
        m_badDigits = true;
        value = 0;
      }
      std::uint8_t& byte = m_block[static_cast<std::size_t>(m_position / 2)];
      // An even position overwrites the byte with the high nibble, an odd one ORs in the low
      // nibble: "A5" gives 0xA0, then 0xA5.
      byte = static_cast<std::uint8_t>(m_position % 2 ? (byte | value) : (value << 4));
      if (++m_position == kBlockChars) {
        // Only a full block reaches the image; a transfer that stops midway leaves the partial
        // block out.
        m_image.insert(m_image.end(), m_block.begin(), m_block.end());
        ++m_blocks;
        m_phase = Phase::kWaitEnd;
      }
      break;
    }
    case Phase::kWaitEnd:
      // Any other character between blocks is ignored and gets no answer.
      if (c == 'F') {
        answer += 'A';
        m_phase = Phase::kData;
        m_position = 0;
        m_block.assign(kBlockBytes, 0);
      } else if (c == 'X') {
        answer += 'A';
        m_phase = Phase::kIdle;
        return Outcome::kFinished;
      }
      break;
    case Phase::kIdle:
      break;
  }
  return Outcome::kContinue;
}

}  // namespace cv
