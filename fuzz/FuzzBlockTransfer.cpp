// The block transfer fed the unit's bytes: mostly the right answers (so that every block state is
// reached), mixed with stray and wrong bytes, and restarts with another image.
//
// Input: image size (2 bytes, 1..2048) and a pattern byte, then one decision per byte: below
// 0xC0 the unit answers correctly (the next echo character, or "A" after a signal letter); 0xC0
// to 0xFD: the next input byte is sent as it is; 0xFE: a new transfer starts; 0xFF: ignored.
//
// Checked: every write is a signal letter, a two-character number or 32 upper-case hex digits;
// a number or chunk goes out only after the unit echoed the previous one exactly, a block or
// signal only after an "A"; nothing is sent after a bad echo; the chunks carry the image in
// order with zero padding; progress counts blocks one by one and the end comes exactly once.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "protocol/firmware/BlockTransfer.h"

namespace cv::fuzz {
namespace {

class CTransferHarness final : public IBlockTransferHost {
 public:
  void Start(std::vector<std::uint8_t> image) {
    m_image = std::move(image);
    m_blockCount = CBlockTransfer::BlockCount(static_cast<std::int64_t>(m_image.size()));
    m_lastWrite.clear();
    m_sinceWrite.clear();
    m_chunksSent = 0;
    m_blocksDone = 0;
    m_finished = false;
    m_echoPending.clear();
    m_transfer.Start(m_image.data(), static_cast<int>(m_image.size()), m_blockCount);
    CV_FUZZ_CHECK(m_lastWrite == "S");
  }

  // The unit's correct answer to what was sent last, one byte at a time.
  bool CorrectByte(std::uint8_t* out) {
    if (!m_echoPending.empty()) {
      *out = static_cast<std::uint8_t>(m_echoPending.front());
      return true;
    }
    if (m_lastWrite.size() == 1 && !m_answeredSignal) {
      *out = 'A';
      return true;
    }
    return false;
  }

  void Deliver(std::uint8_t b) {
    // After the end the engine routes the unit's bytes to its reply collector again.
    if (m_finished) return;
    if (!m_echoPending.empty()) {
      m_echoPending.erase(0, 1);
    } else if (m_lastWrite.size() == 1 && b == 'A') {
      m_answeredSignal = true;
    }
    m_sinceWrite.push_back(static_cast<char>(b));
    const bool stalledBefore = m_transfer.Stalled();
    m_transfer.OnByte(b);
    CV_FUZZ_CHECK(m_transfer.BlockState() >= CBlockTransfer::kWaitStart &&
                  m_transfer.BlockState() <= CBlockTransfer::kWaitLastBlock);
    if (stalledBefore) CV_FUZZ_CHECK(m_transfer.Stalled());
  }

  // IBlockTransferHost
  void TransferWrite(const std::uint8_t* data, std::size_t length) override {
    CV_FUZZ_CHECK(!m_transfer.Stalled());
    CV_FUZZ_CHECK(!m_finished);
    const std::string text(reinterpret_cast<const char*>(data), length);
    // What triggered this write must be the complete, exact answer to the previous one.
    if (!m_lastWrite.empty()) {
      if (m_lastWrite.size() == 1) {
        CV_FUZZ_CHECK(!m_sinceWrite.empty() && m_sinceWrite.back() == 'A');
      } else {
        CV_FUZZ_CHECK(m_sinceWrite == m_lastWrite);
      }
    }
    if (length == 1) {
      CV_FUZZ_CHECK(std::strchr("SOFX", text[0]) != nullptr);
      if (text == "F" || text == "X") {
        CV_FUZZ_CHECK(m_chunksSent > 0 && m_chunksSent % CBlockTransfer::kChunksPerBlock == 0);
        CV_FUZZ_CHECK((text == "X") == (m_chunksSent / CBlockTransfer::kChunksPerBlock == m_blockCount));
      }
    } else if (length == 2) {
      CV_FUZZ_CHECK(text == "01" || text == "00");
      m_echoPending = text;
    } else {
      CV_FUZZ_CHECK(length == static_cast<std::size_t>(CBlockTransfer::kChunkHex));
      CV_FUZZ_CHECK(m_chunksSent < m_blockCount * CBlockTransfer::kChunksPerBlock);
      for (int i = 0; i < CBlockTransfer::kChunkBytes; ++i) {
        const std::size_t at = static_cast<std::size_t>(m_chunksSent) * CBlockTransfer::kChunkBytes + i;
        const std::uint8_t want = at < m_image.size() ? m_image[at] : 0;
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", want);
        CV_FUZZ_CHECK(text.compare(static_cast<std::size_t>(2 * i), 2, hex) == 0);
      }
      ++m_chunksSent;
      m_echoPending = text;
    }
    m_lastWrite = text;
    m_sinceWrite.clear();
    m_answeredSignal = false;
  }

  void TransferBlockAccepted(int blocksDone, int byteOffset) override {
    CV_FUZZ_CHECK(!m_finished);
    CV_FUZZ_CHECK(blocksDone == m_blocksDone + 1);
    m_blocksDone = blocksDone;
    CV_FUZZ_CHECK(blocksDone <= m_blockCount);
    CV_FUZZ_CHECK(byteOffset == (blocksDone == m_blockCount ? 0 : blocksDone * CBlockTransfer::kBlockBytes));
  }

  void TransferFinished() override {
    CV_FUZZ_CHECK(!m_finished);
    CV_FUZZ_CHECK(m_blocksDone == m_blockCount);
    CV_FUZZ_CHECK(m_chunksSent == m_blockCount * CBlockTransfer::kChunksPerBlock);
    m_finished = true;
  }

 private:
  CBlockTransfer m_transfer{*this};
  std::vector<std::uint8_t> m_image;
  int m_blockCount = 0;
  std::string m_lastWrite;
  std::string m_sinceWrite;
  std::string m_echoPending;  // the correct echo still to come
  bool m_answeredSignal = false;
  int m_chunksSent = 0;
  int m_blocksDone = 0;
  bool m_finished = false;
};

std::vector<std::uint8_t> Image(CFuzzInput& in) {
  const std::size_t size = 1 + in.Word() % 2048;
  const std::uint8_t seed = in.Byte();
  std::vector<std::uint8_t> image(size);
  for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<std::uint8_t>(i * 131 + seed);
  return image;
}

}  // namespace
}  // namespace cv::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace cv::fuzz;
  CFuzzInput in(data, size);
  CTransferHarness harness;
  harness.Start(Image(in));
  while (!in.Empty()) {
    const std::uint8_t decision = in.Byte();
    if (decision < 0xC0) {
      std::uint8_t b = 0;
      if (harness.CorrectByte(&b)) harness.Deliver(b);
    } else if (decision < 0xFE) {
      harness.Deliver(in.Byte());
    } else if (decision == 0xFE) {
      harness.Start(Image(in));
    }
  }
  return 0;
}
