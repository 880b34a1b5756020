#!/usr/bin/env bash
# Firmware transfer speed against the wire's limit: builds cvctl and the flash_wire benchmark in
# build/bench (RelWithDebInfo), then flashes the same image through a minimal stop-and-wait
# client and through cvctl flash against the paced simulated unit (115200 and 57600 baud, 1 ms
# turnaround; answers a character at a time and whole) and unpaced (pseudo-terminal and loopback
# TCP), and prints the ratios side by side, from totals and from medians per exchange.
# With valgrind installed it adds cvctl's instructions per KiB of image (callgrind); --no-callgrind
# leaves that out. Other arguments go to flash_wire (--paced-kib N, --unpaced-kib N).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${CV_BENCH_BUILD:-$here/build/bench}
callgrind=1
args=()
for a in "$@"; do
  if [ "$a" = --no-callgrind ]; then callgrind=0; else args+=("$a"); fi
done
if ! command -v cmake >/dev/null || ! command -v ninja >/dev/null; then "$here/scripts/setup.sh"; fi
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"${CV_BENCH_JOBS:-2}" --target flash_wire cvctl
if [ "$callgrind" = 1 ] && command -v valgrind >/dev/null; then
  args+=(--valgrind "$(command -v valgrind)")
elif [ "$callgrind" = 1 ]; then
  echo "valgrind not found: no instruction counts (apt-get install valgrind)" >&2
fi
exec "$build/bench/flash_wire" --cvctl "$build/cli/cvctl" "${args[@]}"
