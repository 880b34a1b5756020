#!/usr/bin/env bash
# Renders every window and page of cvmanager against the simulated unit (Qt's offscreen
# platform) into docs/screenshots/, the main window and one page of each wizard also under a
# dark desktop palette (dark-*.png, with a check that every label stays readable), then once
# more at 1.25x and 1.5x the font size (into a scratch folder) to check that no caption is cut.
# Optional arguments name the shots to render.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$(nproc)" --target cv_screenshots
shots=build/release/tests/gui/cv_screenshots
export QT_QPA_PLATFORM=offscreen
status=0
"$shots" docs/screenshots "$@" || status=1
if [ $# -eq 0 ]; then
  "$shots" --dark docs/screenshots main-window download-connection setup-unit-page || status=1
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for scale in 1.25 1.5; do
  "$shots" --font-scale "$scale" "$scratch" "$@" >/dev/null || status=1
done
if [ "$status" -ne 0 ]; then
  echo "screenshots: some windows were not rendered or have cut captions (above)" >&2
fi
exit "$status"
