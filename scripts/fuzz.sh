#!/usr/bin/env bash
# Runs every libFuzzer target for SECONDS each (default 120) under AddressSanitizer and UBSan,
# starting from the seed corpus kept in fuzz/corpus/<target>/. Builds the fuzz build (clang,
# -DCV_FUZZ=ON) in build/fuzz first. Prints one line per target with its executions per second
# and what it found; exits 1 when any target found a crash, a hang or a broken invariant (the
# input that shows it is left in build/fuzz/findings/<target>/).
#
# The inputs each run adds are kept in build/fuzz/work/<target>/ and used again by the next run;
# the seeds in the repository are never changed.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-120}
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
  echo "usage: scripts/fuzz.sh [SECONDS per target]" >&2
  exit 2
fi

scripts/setup.sh

build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCV_FUZZ=ON -DCV_WERROR=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if ! cmake --build "$build" -j "$(nproc)" >"$build/fuzz-build.log" 2>&1; then
  cat "$build/fuzz-build.log" >&2
  exit 1
fi

# The fetch target talks to its own loopback server through an explicit proxy setting; keep
# the environment's proxy rules out of it.
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

failed=0
printf '%-22s %8s %12s %10s %8s  %s\n' target seconds executions "execs/s" corpus result
while read -r target; do
  [ -n "$target" ] || continue
  work="$build/work/$target"
  findings="$build/findings/$target"
  rm -rf "$findings"
  mkdir -p "$work" "$findings"
  log="$build/logs/$target.log"
  mkdir -p "$(dirname "$log")"
  status=0
  "$build/fuzz/$target" "$work" "fuzz/corpus/$target" \
    -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=16384 \
    -print_final_stats=1 -artifact_prefix="$findings/" >"$log" 2>&1 || status=$?
  stat() { sed -n "s/^stat::$1: *//p" "$log" | tail -1; }
  runs=$(stat number_of_executed_units)
  rate=$(stat average_exec_per_sec)
  corpus=$(ls "$work" | wc -l)
  if [ "$status" -eq 0 ]; then
    result="nothing found"
  else
    failed=1
    result="FOUND: $(grep -m1 -E 'ERROR: |invariant broken|runtime error|Test unit written' "$log" || echo "exit $status") (log: $log)"
  fi
  printf '%-22s %8s %12s %10s %8s  %s\n' "$target" "$seconds" "${runs:-?}" "${rate:-?}" "$corpus" "$result"
done <"$build/fuzz/targets.txt"

exit "$failed"
