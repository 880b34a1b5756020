#!/usr/bin/env bash
# Builds the Debian package of cvmanager, cvctl and cvsim and prints the package's path. Install
# it with: sudo apt install ./PATH
# The package has its own build (build/package) with the distribution's compiler and linker
# flags from dpkg-buildflags, all hardening included (fortify, stack protector, relro, bindnow).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build=build/package
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cxxflags=$(dpkg-buildflags --get CXXFLAGS)
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None "-DCMAKE_CXX_FLAGS=$cppflags $cxxflags" \
  "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build" -j "$(nproc)" --target cvmanager cvctl cvsim cv_package_files >/dev/null
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/*.deb
