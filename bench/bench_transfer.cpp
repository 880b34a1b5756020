// Throughput of the firmware block transfer against an echoing boot loader, in image bytes per
// second, as a ratio to a plain copy-and-hex-encode of the same image measured in the same run.
// Two transfer cases: the transfer fed directly, and the whole engine on the virtual clock with
// the unit's answers going through the serial ring and the loop's receive notifications.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "msg/Messages.h"
#include "msg/VirtualLoop.h"
#include "protocol/firmware/BlockTransfer.h"
#include "protocol/firmware/FirmwareEngine.h"
#include "support/FakeLinks.h"

namespace {

std::vector<std::uint8_t> Image(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 131 + 7);
  return v;
}

// The boot loader's side of the exchange, allocation-free: answers framed commands, says "A" to
// the signal letters and echoes numbers and hex text.
class CEchoUnit {
 public:
  // Appends the answer to one write to out, returns its length.
  std::size_t Answer(const std::uint8_t* data, std::size_t length, std::uint8_t* out) {
    if (length > 1 && data[0] == '(') {
      m_blockChars = 0;
      m_inData = false;
      return Copy(Reply(data, length), out);
    }
    std::size_t n = 0;
    for (std::size_t i = 0; i < length; ++i) {
      const std::uint8_t c = data[i];
      if (!m_inData) {
        if (c == 'S' || c == 'O') {
          out[n++] = 'A';
          m_inData = c == 'O';
        } else {
          out[n++] = c;
        }
      } else if (m_blockChars == 512) {
        m_blockChars = 0;
        out[n++] = 'A';
      } else {
        ++m_blockChars;
        out[n++] = c;
      }
    }
    return n;
  }

 private:
  static const char* Reply(const std::uint8_t* data, std::size_t length) {
    const std::string_view cmd(reinterpret_cast<const char*>(data), length);
    if (cmd == "(OpenUB)") return "(TOLBARUK)";
    if (cmd == "(JumpAP)") return "(DONE)";
    if (cmd.substr(0, 5) == "(Read") return "(X)";
    return "(OKAY)";
  }
  static std::size_t Copy(const char* text, std::uint8_t* out) {
    const std::size_t n = std::strlen(text);
    std::memcpy(out, text, n);
    return n;
  }

  int m_blockChars = 0;
  bool m_inData = false;
};

// A serial link whose far end is the echoing unit: every write is answered through the ring and
// one receive notification, as the watcher thread would.
class CEchoSerialLink final : public cv::ISerialLink {
 public:
  void SetOwner(cv::IMessageLoop& loop, cv::WindowId owner) override {
    m_loop = &loop;
    m_owner = owner;
  }
  bool Open(const std::string&, std::uint32_t, std::uint16_t) override { return m_open = true; }
  void Close() override { m_open = false; }
  std::uint32_t Write(const std::uint8_t* data, std::uint32_t length) override {
    if (!m_open) return 0;
    const std::size_t n = m_unit.Answer(data, length, m_answer);
    for (std::size_t i = 0; i < n; ++i) m_ring.Push(m_answer[i]);
    if (n > 0) m_loop->Post(m_owner, cv::UM_SERIAL_RX, 8, 0);
    return length;
  }
  cv::CByteRing& Queue() override { return m_ring; }

 private:
  cv::CByteRing m_ring;
  CEchoUnit m_unit;
  std::uint8_t m_answer[64] = {};
  cv::IMessageLoop* m_loop = nullptr;
  cv::WindowId m_owner = 0;
  bool m_open = false;
};

class CNullFrame final : public cv::IWizardFrame {
 public:
  void SetStatusText(const std::string&) override {}
  void EnableNext(bool) override {}
  void EnableBack(bool) override {}
  void EnableFinish(bool) override {}
  int CurrentPageIndex() const override { return page; }
  int page = 0;
};

class CNullPage final : public cv::CWindow {
 public:
  void OnMessage(const cv::Message&) override {}
};

void BM_ReferenceHexEncode(benchmark::State& state) {
  const auto image = Image(static_cast<std::size_t>(state.range(0)));
  std::vector<std::uint8_t> copy(image.size());
  std::vector<char> hex(image.size() * 2);
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (auto _ : state) {
    std::memcpy(copy.data(), image.data(), image.size());
    for (std::size_t i = 0; i < copy.size(); ++i) {
      hex[2 * i] = kDigits[copy[i] >> 4];
      hex[2 * i + 1] = kDigits[copy[i] & 0xF];
    }
    benchmark::DoNotOptimize(hex.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// The transfer alone, every answer fed straight back.
class CDirectHost final : public cv::IBlockTransferHost {
 public:
  void TransferWrite(const std::uint8_t* data, std::size_t length) override {
    m_pending += m_unit.Answer(data, length, m_answer + m_pending);
  }
  void TransferBlockAccepted(int, int) override {}
  void TransferFinished() override { finished = true; }

  void Run(cv::CBlockTransfer& transfer) {
    while (m_pending > 0 && !finished) {
      std::uint8_t bytes[64];
      const std::size_t n = m_pending;
      std::memcpy(bytes, m_answer, n);
      m_pending = 0;
      for (std::size_t i = 0; i < n; ++i) transfer.OnByte(bytes[i]);
    }
  }
  bool finished = false;

 private:
  CEchoUnit m_unit;
  std::uint8_t m_answer[128] = {};
  std::size_t m_pending = 0;
};

void BM_TransferDirect(benchmark::State& state) {
  const auto image = Image(static_cast<std::size_t>(state.range(0)));
  const int blocks = cv::CBlockTransfer::BlockCount(static_cast<std::int64_t>(image.size()));
  for (auto _ : state) {
    CDirectHost host;
    cv::CBlockTransfer transfer(host);
    transfer.Start(image.data(), static_cast<int>(image.size()), blocks);
    host.Run(transfer);
    if (!host.finished) state.SkipWithError("transfer did not finish");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// The whole download run on the virtual clock: from page 3's announcement to completion.
void BM_TransferThroughEngine(benchmark::State& state) {
  const auto image = Image(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    cv::CVirtualLoop loop;
    CNullFrame frame;
    CEchoSerialLink serial;
    cv::test::CFakeTcpLink tcp;
    cv::CFirmwareEngine engine(loop, frame, serial, tcp, cv::PortTable{"/dev/bench0"});
    CNullPage page2, page3;
    engine.Start();
    const cv::WindowId p2 = loop.AddWindow(page2, engine.Window());
    loop.Post(p2, cv::UM_FIRMWARE_IMAGE, image.size(), reinterpret_cast<cv::LParam>(image.data()));
    for (int i = 0; i < 100 && engine.ConversationState() != cv::CFirmwareEngine::kKeepAlive; ++i) {
      loop.Advance(50);
    }
    frame.page = 2;
    const cv::WindowId p3 = loop.AddWindow(page3, engine.Window());
    loop.Post(p3, cv::UM_REG_DOWNLOAD_PAGE3, p3);
    state.ResumeTiming();

    for (int i = 0; i < 1000 && !engine.Completed(); ++i) loop.Advance(50);
    if (!engine.Completed()) state.SkipWithError("run did not complete");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

constexpr std::int64_t kSmall = 300;
constexpr std::int64_t kLarge = 256 * 1024;

BENCHMARK(BM_ReferenceHexEncode)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(BM_TransferDirect)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(BM_TransferThroughEngine)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return cv::bench::RunWithRatios(argc, argv, {{"BM_TransferDirect", "BM_ReferenceHexEncode"},
                                               {"BM_TransferThroughEngine", "BM_ReferenceHexEncode"}});
}
