#!/usr/bin/env bash
# Renders every window and page of cvmanager against the simulated unit (Qt's offscreen
# platform) into docs/screenshots/. Optional arguments name the shots to render.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$(nproc)" --target cv_screenshots
QT_QPA_PLATFORM=offscreen build/release/tests/gui/cv_screenshots docs/screenshots "$@"
