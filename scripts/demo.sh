#!/usr/bin/env bash
# The tool's main job, shown from the command line: a unit's identity, a firmware update with its
# progress, and the identity again with the new version. With no unit attached (or always with
# --simulated) it runs against a simulated CV3200 on a pseudo-terminal.
set -euo pipefail
build=${1:-build/release}
shift || true
cvctl="$build/cli/cvctl"
cvsim="$build/sim/cvsim"

simulated=0
[ "${1:-}" = "--simulated" ] && simulated=1

has_ports() { compgen -G "/dev/ttyACM*" >/dev/null || compgen -G "/dev/ttyUSB*" >/dev/null; }
if [ $simulated -eq 0 ] && has_ports; then
  if "$cvctl" --timeout 3 info 2>/dev/null; then
    echo
    echo "A unit is attached: shown above. The demo firmware update runs only on the simulated unit"
    echo "(scripts/run.sh --simulated); update a real unit with: $cvctl flash FILE.znf"
    exit 0
  fi
fi

work=$(mktemp -d)
cleanup() {
  [ -n "${sim_pid:-}" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

"$cvsim" --pty --link "$work/cvunit" --model CV3200 --restart-delay 1000 >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
for _ in $(seq 50); do [ -e "$work/cvunit" ] && break; sleep 0.1; done
echo "Simulated CV3200 on $(head -n1 "$work/sim.out") (link $work/cvunit)"

head -c 65536 /dev/urandom >"$work/image.bin"
"$cvctl" pack "$work/image.bin" --device ZN-CV3200 --version 3.00 --date "$(date +%Y-%m-%d)" \
  -o "$work/demo.znf" >/dev/null

echo; echo "== cvctl info"
"$cvctl" --port "$work/cvunit" info
echo; echo "== cvctl inspect demo.znf"
"$cvctl" inspect "$work/demo.znf"
echo; echo "== cvctl flash demo.znf"
"$cvctl" --port "$work/cvunit" flash "$work/demo.znf"
echo; echo "== cvctl info"
"$cvctl" --port "$work/cvunit" info
