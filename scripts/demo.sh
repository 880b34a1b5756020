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

. "$(dirname "$0")/demo-unit.sh"
work=$(mktemp -d)
cleanup() {
  stop_demo_unit
  rm -rf "$work"
}
trap cleanup EXIT
start_demo_unit "$work" "$cvsim" "$cvctl"

echo; echo "== cvctl info"
"$cvctl" --port "$work/cvunit" info
echo; echo "== cvctl inspect ZN-CV3200-demo.znf"
"$cvctl" inspect "$work/ZN-CV3200-demo.znf"
echo; echo "== cvctl flash ZN-CV3200-demo.znf"
"$cvctl" --port "$work/cvunit" flash "$work/ZN-CV3200-demo.znf"
echo; echo "== cvctl info"
"$cvctl" --port "$work/cvunit" info
