#!/usr/bin/env bash
# Sets up, builds and runs every test: once plain, once under AddressSanitizer + UBSan,
# the threaded tests (links, message loop) once more under ThreadSanitizer, and every fuzz
# target for a short while.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp"

configure() { # dir, extra cmake args...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCV_WERROR=ON "$@" >/dev/null
}

echo "== plain build"
configure build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release -j "$jobs"
(cd build/release && ctest --output-on-failure -j "$jobs" --timeout 300)

echo "== AddressSanitizer + UBSan"
configure build/asan -DCMAKE_BUILD_TYPE=Debug -DCV_SANITIZE=address
cmake --build build/asan -j "$jobs"
(cd build/asan && ctest --output-on-failure -j "$jobs" --timeout 600)

echo "== ThreadSanitizer (threaded tests)"
configure build/tsan -DCMAKE_BUILD_TYPE=Debug -DCV_SANITIZE=thread
cmake --build build/tsan -j "$jobs" --target cv_threaded_tests
(cd build/tsan && ctest --output-on-failure -j "$jobs" --timeout 600 -L threaded)

echo "== Debian package"
tests/package/test_package.sh

echo "== fuzzing, 20 s per target (scripts/fuzz.sh runs longer)"
scripts/fuzz.sh 20

echo "== all test runs passed"
