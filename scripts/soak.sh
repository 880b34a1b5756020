#!/usr/bin/env bash
# An installer's afternoon: N cycles (default 100) of identify, firmware update and two setup
# writes against one simulated unit, with cvctl as the installer would run it. About one cycle
# in three has one fault (no answer, a wrong answer, a torn link or noise) at a random moment of
# the conversation. A step that fails is run once more: the next run must recover the unit.
#
# Prints one line per kind of outcome, then "N passed, N failed", then the figures of the
# simulated unit's process (cvsim) at the start and at the end: it is the process that lives
# through the whole soak (each cycle's cvctl is a new process), so its descriptors, threads and
# resident memory show whether anything piles up. Exits 1 when a cycle failed or the descriptors
# or threads grew.
#
# CV_BUILD_DIR names the build folder (default build/soak); CV_SOAK_SEED makes the faults
# repeatable; CV_SOAK_FAULT=KIND@TRIGGER puts that one fault into every faulted cycle. What the
# failed cycles went through is kept in $CV_BUILD_DIR/soak-failures.log.
set -euo pipefail
cd "$(dirname "$0")/.."

cycles=${1:-100}
if ! [[ "$cycles" =~ ^[0-9]+$ ]] || [ "$cycles" -lt 1 ]; then
  echo "usage: scripts/soak.sh [CYCLES]" >&2
  exit 2
fi

scripts/setup.sh
build=${CV_BUILD_DIR:-build/soak}
cmake -S . -B "$build" -G Ninja -DCV_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if ! cmake --build "$build" -j "$(nproc)" --target cvctl cvsim >"$build/soak-build.log" 2>&1; then
  cat "$build/soak-build.log" >&2
  exit 1
fi
cvctl="$build/cli/cvctl"
cvsim="$build/sim/cvsim"
failures_log="$build/soak-failures.log"
: >"$failures_log"

work=$(mktemp -d /tmp/cv-soak-XXXXXX)
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

: >"$work/faults"
"$cvsim" --pty --link "$work/unit" --mode app --restart-delay 300 --unplug 300 \
  --fault-file "$work/faults" --trace "$work/trace" >"$work/cvsim.out" 2>"$work/cvsim.err" &
sim_pid=$!
for _ in $(seq 100); do [ -e "$work/unit" ] && break; sleep 0.05; done
[ -e "$work/unit" ] || { echo "soak: cvsim did not start" >&2; cat "$work/cvsim.err" >&2; exit 1; }

# Two firmware files of the same model, used in turn, so every update changes the version.
head -c 2000 /dev/urandom >"$work/image.bin"
for v in 1 2; do
  "$cvctl" pack "$work/image.bin" --device ZN-CV3200 --firmware-version "3.0$v" --date "2025-06-0$v" \
    -o "$work/fw$v.znf" >/dev/null
done

figures() {
  local fds threads rss
  fds=$(ls "/proc/$sim_pid/fd" | wc -l)
  threads=$(awk '/^Threads:/ {print $2}' "/proc/$sim_pid/status")
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$sim_pid/status")
  echo "$fds $threads $rss"
}

cvctl_step() {  # prints the exit status of one cvctl run; its output is kept for the cycle
  local status=0
  echo "\$ cvctl $*" >>"$work/cycle.log"
  "$cvctl" --port "$work/unit" --timeout 20 "$@" >"$work/out" 2>"$work/err" || status=$?
  cat "$work/out" "$work/err" >>"$work/cycle.log"
  echo "exit $status" >>"$work/cycle.log"
  echo "$status"
}

RANDOM=${CV_SOAK_SEED:-$$}
kinds=(silence wrong tear noise)
# Every phase the cycle's steps go through: identification and the unit's information (info and
# each step's own identification), the jump to the boot loader, the download request, the
# transfer's start and the middle of its fifth block, the finishing writes, and the two setup
# writes with the reads before them.
phases=(OpenUB ReadDN ReadUN ReadBV ReadAV ReadFP ReadRD GETRTC JumpBP DownFW start echo:2070
        SaveAV SaveRD JumpAP ReadIRO SaveIRO SaveUN)

declare -A tally
passed=0
failed=0
start_figures=$(figures)

for cycle in $(seq "$cycles"); do
  which=$((cycle % 2 + 1))
  fault=""
  if [ $((RANDOM % 3)) -eq 0 ]; then
    fault="${kinds[RANDOM % ${#kinds[@]}]}@${phases[RANDOM % ${#phases[@]}]}"
    fault=${CV_SOAK_FAULT:-$fault}
  fi
  echo "$fault" >"$work/faults"
  kill -HUP "$sim_pid"
  sleep 0.1
  echo "cycle $cycle, fault: ${fault:-none}" >"$work/cycle.log"
  trace_from=$(($(wc -l <"$work/trace") + 1))

  outcome=""
  ok=1
  for step in info flash ir name; do
    case $step in
      info) args=(info) ;;
      flash) args=(flash "$work/fw$which.znf") ;;
      ir) args=(set ir 3 "$((cycle % 7 + 5)).5") ;;
      name) args=(set unit-name "SOAK$cycle") ;;
    esac
    status=$(cvctl_step "${args[@]}")
    if [ "$status" != 0 ]; then
      again=$(cvctl_step "${args[@]}")
      outcome+=" $step exit $status, again $( [ "$again" = 0 ] && echo done || echo "exit $again");"
      [ "$again" = 0 ] || ok=0
    fi
  done
  # The unit runs the file's version and keeps the name last written (asked once more when the
  # asking itself fails, like every step).
  shows_update() {
    [ "$(cvctl_step --json info)" = 0 ] && grep -q "\"firmwareVersion\": \"3.0$which\"" "$work/out" &&
      grep -q "\"unitName\": \"SOAK$cycle\"" "$work/out"
  }
  if ! shows_update; then
    if shows_update; then
      outcome+=" check failed, again done;"
    else
      outcome+=" the unit does not show the update and the name;"
      ok=0
    fi
  fi

  if [ "$ok" = 1 ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    { cat "$work/cycle.log"; echo "the unit's side:"; tail -n "+$trace_from" "$work/trace"; echo; } >>"$failures_log"
  fi
  key="${fault:-no fault}:${outcome:- every step done}"
  [ "$ok" = 1 ] || key="FAILED $key"
  tally[$key]=$((${tally[$key]:-0} + 1))
  printf '\rcycle %d of %d (%d s)' "$cycle" "$cycles" "$SECONDS" >&2
done
printf '\n' >&2

end_figures=$(figures)
for key in "${!tally[@]}"; do printf '%5d  %s\n' "${tally[$key]}" "$key"; done | sort -k2
read -r fds0 threads0 rss0 <<<"$start_figures"
read -r fds1 threads1 rss1 <<<"$end_figures"
echo "$passed passed, $failed failed; cvsim (the unit, alive through the whole soak):" \
  "start $fds0 descriptors, $threads0 threads, $rss0 kB resident;" \
  "end $fds1 descriptors, $threads1 threads, $rss1 kB resident"

[ "$failed" = 0 ] && [ "$fds1" -le "$fds0" ] && [ "$threads1" -le "$threads0" ]
