#pragma once
// Streams a firmware image into the unit's boot loader. The exchange is driven only by the bytes
// the unit sends back: signal letters, two-character numbers and the image as upper-case hex text
// that the unit echoes character by character. Each received byte is handled at once, with no
// allocation, so the pace is the link's.
#include <cstddef>
#include <cstdint>

namespace cv {

// What the transfer needs from its engine.
class IBlockTransferHost {
 public:
  virtual ~IBlockTransferHost() = default;
  // Puts bytes on the engine's active link, unframed and unterminated.
  virtual void TransferWrite(const std::uint8_t* data, std::size_t length) = 0;
  // The unit accepted a block: blocks done so far and image bytes sent, 0 for the last block.
  virtual void TransferBlockAccepted(int blocksDone, int byteOffset) = 0;
  // The unit accepted the last block; the engine takes over again.
  virtual void TransferFinished() = 0;
};

class CBlockTransfer {
 public:
  static constexpr int kChunkBytes = 16;
  static constexpr int kChunkHex = 2 * kChunkBytes;
  static constexpr int kChunksPerBlock = 16;
  static constexpr int kBlockBytes = kChunkBytes * kChunksPerBlock;

  // Block states; the numbers are the ones the rest of the engine and its logs use.
  enum State : int {
    kWaitStart = 10,      // "A" after "S"
    kEchoOne = 11,        // echo of "01"
    kEchoZero = 12,       // echo of "00"
    kWaitOpen = 13,       // "A" after "O"
    kEchoChunk = 14,      // echo of the current chunk's hex text
    kWaitNextBlock = 15,  // "A" after "F"
    kWaitLastBlock = 16,  // "A" after "X"
  };

  explicit CBlockTransfer(IBlockTransferHost& host) : m_host(host) {}

  // Whole 256-byte blocks needed for an image, the last one padded with zeros.
  static int BlockCount(std::int64_t imageSize);

  // Takes the image (read-only, owned by the caller for the whole transfer), returns to block
  // state 10 and sends "S".
  void Start(const std::uint8_t* image, int imageSize, int blockCount);

  // One byte from the unit. Once an echoed character differs, nothing is sent any more and
  // every further byte is ignored until the next Start.
  void OnByte(std::uint8_t c);

  // The same as OnByte for each byte in turn, but stops right after the byte that finishes the
  // transfer (the engine then reads replies again). Returns the bytes taken. A correct echo is
  // compared a run at a time rather than byte by byte.
  std::size_t OnBytes(const std::uint8_t* data, std::size_t length);

  int BlockState() const { return m_state; }
  bool EchoGood() const { return m_echoGood; }
  int BlockCounter() const { return m_blockCounter; }
  int ByteOffset() const { return m_byteOffset; }
  // True after an echo mismatch: the transfer has stopped for good.
  bool Stalled() const;

 private:
  void SendNumber(int value);
  void SendSignal(char letter);
  void SendChunk();
  // Compares c with the expected character at *position; true once the whole text has been
  // echoed correctly.
  bool MatchEcho(std::uint8_t c, const char* expected, int length, int* position);

  IBlockTransferHost& m_host;
  const std::uint8_t* m_image = nullptr;
  int m_imageSize = 0;
  int m_blockCount = 0;

  int m_state = kWaitStart;
  int m_echoPos = 0;
  int m_hexPos = 0;
  bool m_echoGood = true;
  char m_sendBuffer[4] = {};  // the number or signal letter last sent
  char m_hexText[kChunkHex] = {};
  int m_byteOffset = 0;
  int m_chunkCounter = 0;
  int m_blockCounter = 0;
};

}  // namespace cv
