/*
 * Implements the transfer as a state machine fed with the unit's bytes: Start sends "S", and each
 * state then either waits for an "A" or checks the echo of what was last sent before sending the
 * next number, signal or chunk. Each chunk is 16 image bytes sent as 32 hex characters. After 16
 * chunks, "F" opens the next block or "X" closes the last one, and the host hears of each accepted
 * block and of the end. OnBytes feeds the same machine, but skips over runs of correct echo.
 */
#include "protocol/firmware/BlockTransfer.h"

#include <algorithm>
#include <cstring>

namespace cv {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

// Rounds up to whole blocks: 300 bytes gives 1 + 1 = 2, 256 gives exactly 1, and zero or a
// negative size gives 0.
int CBlockTransfer::BlockCount(std::int64_t imageSize) {
  if (imageSize <= 0) return 0;
  return static_cast<int>(imageSize / kBlockBytes + (imageSize % kBlockBytes ? 1 : 0));
}

void CBlockTransfer::Start(const std::uint8_t* image, int imageSize, int blockCount) {
  m_image = image;
  // A negative size counts as empty, so SendChunk pads every byte of every block with zeros.
  m_imageSize = imageSize > 0 ? imageSize : 0;
  m_blockCount = blockCount;
  // Every counter and the echo flag are reset here, so a Start after a stalled transfer begins
  // cleanly.
  m_state = kWaitStart;
  m_echoPos = 0;
  m_hexPos = 0;
  m_echoGood = true;
  m_byteOffset = 0;
  m_chunkCounter = 0;
  m_blockCounter = 0;
  SendSignal('S');
}

bool CBlockTransfer::Stalled() const {
  switch (m_state) {
    case kEchoOne:
    case kEchoZero:
    case kEchoChunk:
      return !m_echoGood;
    default:
      return false;
  }
}

// Only the low byte of value is sent, as two digits, so 1 goes out as "01". The text stays in
// m_sendBuffer because the echo states compare against it.
void CBlockTransfer::SendNumber(int value) {
  m_sendBuffer[0] = kHexDigits[(value >> 4) & 0xF];
  m_sendBuffer[1] = kHexDigits[value & 0xF];
  m_sendBuffer[2] = '\0';
  m_host.TransferWrite(reinterpret_cast<const std::uint8_t*>(m_sendBuffer), 2);
}

void CBlockTransfer::SendSignal(char letter) {
  m_sendBuffer[0] = letter;
  m_sendBuffer[1] = '\0';
  m_host.TransferWrite(reinterpret_cast<const std::uint8_t*>(m_sendBuffer), 1);
}

void CBlockTransfer::SendChunk() {
  // Bytes past the end of the image are sent as zeros, so the unit always gets whole blocks.
  for (int i = 0; i < kChunkBytes; ++i) {
    const int at = m_byteOffset + i;
    const std::uint8_t b = at < m_imageSize ? m_image[at] : 0;
    m_hexText[2 * i] = kHexDigits[b >> 4];
    m_hexText[2 * i + 1] = kHexDigits[b & 0xF];
  }
  m_byteOffset += kChunkBytes;
  ++m_chunkCounter;
  m_host.TransferWrite(reinterpret_cast<const std::uint8_t*>(m_hexText), kChunkHex);
}

// Once a mismatch clears m_echoGood, nothing sets it again until the next state change, so this
// cannot return true. Past length, bytes no longer move the position and are ignored.
bool CBlockTransfer::MatchEcho(std::uint8_t c, const char* expected, int length, int* position) {
  if (*position < length) {
    if (c != static_cast<std::uint8_t>(expected[*position])) m_echoGood = false;
    ++*position;
  }
  return *position == length && m_echoGood;
}

void CBlockTransfer::OnByte(std::uint8_t c) {
  switch (m_state) {
    case kWaitStart:
      if (c != 'A') return;
      m_state = kEchoOne;
      m_echoPos = 0;
      m_echoGood = true;
      SendNumber(1);
      return;

    case kEchoOne:
      if (!MatchEcho(c, m_sendBuffer, 2, &m_echoPos)) return;
      m_echoPos = 0;
      m_echoGood = true;
      SendNumber(0);
      m_state = kEchoZero;
      return;

    case kEchoZero:
      if (!MatchEcho(c, m_sendBuffer, 2, &m_echoPos)) return;
      SendSignal('O');
      m_state = kWaitOpen;
      return;

    case kWaitOpen:
      if (c != 'A') return;
      m_state = kEchoChunk;
      m_blockCounter = 0;
      m_byteOffset = 0;
      m_chunkCounter = 0;
      m_hexPos = 0;
      m_echoGood = true;
      SendChunk();
      return;

    case kEchoChunk:
      if (!MatchEcho(c, m_hexText, kChunkHex, &m_hexPos)) return;
      // SendChunk has already counted the chunk being echoed, so after the 16th chunk the counter
      // equals kChunksPerBlock and the block is closed.
      if (m_chunkCounter < kChunksPerBlock) {
        m_hexPos = 0;
        SendChunk();
        return;
      }
      m_hexPos = 0;
      m_chunkCounter = 0;
      // With m_blockCount 2, block 0 ends with "F" and block 1 with "X".
      if (m_blockCounter < m_blockCount - 1) {
        SendSignal('F');
        m_state = kWaitNextBlock;
      } else {
        SendSignal('X');
        m_state = kWaitLastBlock;
      }
      return;

    case kWaitNextBlock:
      if (c != 'A') return;
      ++m_blockCounter;
      // m_byteOffset already points at the next block here, so the first accepted block reports
      // (1, 256).
      m_host.TransferBlockAccepted(m_blockCounter, m_byteOffset);
      SendChunk();
      m_state = kEchoChunk;
      return;

    case kWaitLastBlock:
      if (c != 'A') return;
      ++m_blockCounter;
      m_host.TransferBlockAccepted(m_blockCounter, 0);
      m_state = kWaitStart;
      m_host.TransferFinished();
      return;

    default:
      return;
  }
}

std::size_t CBlockTransfer::OnBytes(const std::uint8_t* data, std::size_t length) {
  std::size_t i = 0;
  while (i < length) {
    if (m_state == kEchoChunk && m_echoGood) {
      // All but the chunk's last character only move the echo position when they match; the
      // last one goes through OnByte, which sends what follows.
      const std::size_t run = std::min<std::size_t>(static_cast<std::size_t>(kChunkHex - m_hexPos - 1), length - i);
      if (run > 0 && std::memcmp(data + i, m_hexText + m_hexPos, run) == 0) {
        m_hexPos += static_cast<int>(run);
        i += run;
        continue;
      }
    }
    // Taken before OnByte because the final "A" returns the state to kWaitStart, which is the same
    // state the transfer begins in.
    const bool lastAnswer = m_state == kWaitLastBlock;
    OnByte(data[i++]);
    // Leaving here hands the rest of the buffer back to the caller, whose receive mode has by then
    // switched back to replies.
    if (lastAnswer && m_state == kWaitStart) break;  // finished
  }
  return i;
}

}  // namespace cv
