#!/usr/bin/env bash
# Builds the Debian package of cvmanager, cvctl and cvsim (in build/release, the same build the
# other scripts use) and prints the package's path. Install it with: sudo apt install ./PATH
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build=build/release
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "$(nproc)" --target cvmanager cvctl cvsim cv_package_files >/dev/null
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/*.deb
