// Cost of the serial receive path (one receive event through the ring, then the owner's drain)
// for a typical reply and for a full ring, as a ratio to copying the same bytes through a plain
// buffer to the same consumer, measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "link/SerialReceive.h"

namespace {

std::vector<std::uint8_t> Bytes(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>('0' + i % 64);
  return v;
}

void BM_RingReceiveAndDrain(benchmark::State& state) {
  const auto data = Bytes(static_cast<std::size_t>(state.range(0)));
  cv::CByteRing ring;
  std::uint32_t sum = 0;
  for (auto _ : state) {
    bool delivered = false;
    cv::ReceiveEvent(
        ring,
        [&](std::uint8_t* buffer, std::uint32_t) -> std::uint32_t {
          if (delivered) return 0;
          delivered = true;
          std::memcpy(buffer, data.data(), data.size());
          return static_cast<std::uint32_t>(data.size());
        },
        [] {});
    ring.Drain([&sum](std::uint8_t b) { sum += b; });
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_ReferenceCopy(benchmark::State& state) {
  const auto data = Bytes(static_cast<std::size_t>(state.range(0)));
  std::uint8_t buffer[cv::CByteRing::kSize];
  std::uint32_t sum = 0;
  for (auto _ : state) {
    std::memcpy(buffer, data.data(), data.size());
    benchmark::ClobberMemory();
    for (std::size_t i = 0; i < data.size(); ++i) sum += buffer[i];
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK(BM_RingReceiveAndDrain)->Arg(64)->Arg(1023);
BENCHMARK(BM_ReferenceCopy)->Arg(64)->Arg(1023);

}  // namespace

int main(int argc, char** argv) {
  return cv::bench::RunWithRatios(argc, argv, {{"BM_RingReceiveAndDrain", "BM_ReferenceCopy"}});
}
