#!/usr/bin/env bash
# Sets up, builds and runs the tool's main job. On a desktop (DISPLAY or WAYLAND_DISPLAY set) it
# opens cvmanager: against the unit when one answers on the serial ports, otherwise against a
# simulated CV3200 on a pseudo-terminal with a demo firmware file ready on page 2. Without a
# display it shows the same job from the command line (cvctl). --simulated forces the simulated
# unit.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$(nproc)" --target cvctl cvsim cvmanager

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: the command-line demo follows (cvmanager needs a desktop)."
  exec scripts/demo.sh build/release "$@"
fi
exec scripts/gui-demo.sh build/release "$@"
