#!/usr/bin/env bash
# cvmanager on a desktop: against an attached unit, or (none answering, or --simulated) against a
# simulated CV3200 on a pseudo-terminal. The simulated run works in a scratch folder whose settings
# file names a demo firmware file, so page 2 of Firmware Download shows it at once and the user's
# own settings file is left alone.
set -euo pipefail
build=${1:-build/release}
shift || true
root=$(pwd)
cvctl="$root/$build/cli/cvctl"
cvsim="$root/$build/sim/cvsim"
cvmanager="$root/$build/app/cvmanager"

simulated=0
[ "${1:-}" = "--simulated" ] && simulated=1

has_ports() { compgen -G "/dev/ttyACM*" >/dev/null || compgen -G "/dev/ttyUSB*" >/dev/null; }
if [ $simulated -eq 0 ] && has_ports && "$cvctl" --timeout 3 info >/dev/null 2>&1; then
  echo "A unit answers on a serial port: opening cvmanager."
  exec "$cvmanager"
fi

. "$(dirname "$0")/demo-unit.sh"
work=$(mktemp -d)
cleanup() {
  stop_demo_unit
  rm -rf "$work"
}
trap cleanup EXIT
start_demo_unit "$work" "$cvsim" "$cvctl"

# The settings record: magic, 192.168.0.239, port 23, Auto Update off, the demo file as last file.
{
  printf 'ZN-CVXXXX_ZND\0\0\0\0'
  printf '\xc0\xa8\x00\xef\x00\x17\x00'
  printf '\x00\x00\x00\x00\x01\x00\x00\x00'
  printf '%s' "$work/ZN-CV3200-demo.znf"
  head -c $((1024 - ${#work} - 19)) /dev/zero
} >"$work/ZN-CVXXXX.znd"

echo "Opening cvmanager: press Firmware Download, then Next > twice to update the simulated unit."
cd "$work"
"$cvmanager" --port "$work/cvunit"
