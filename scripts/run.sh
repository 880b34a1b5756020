#!/usr/bin/env bash
# Sets up, builds and shows the tool's main job. With no unit attached it starts a simulated
# CV3200 and runs against that.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$(nproc)" --target cvctl cvsim

exec scripts/demo.sh build/release "$@"
