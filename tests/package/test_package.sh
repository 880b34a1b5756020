#!/usr/bin/env bash
# The Debian package, unpacked into a scratch root: the programs start from there, and the desktop
# entry, the icons and the man pages are where a desktop looks for them.
set -uo pipefail
cd "$(dirname "$0")/../.."
deb=$(scripts/package.sh | tail -n 1)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"

passed=0 failed=0
check() { # description, command...
  local what=$1; shift
  if "$@" >/dev/null 2>&1; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $what"; fi
}
check "cvctl --help runs from the package" "$root/usr/bin/cvctl" --help
check "cvmanager --version runs from the package" sh -c "'$root/usr/bin/cvmanager' --version | grep -q '^cvmanager '"
check "cvsim --help runs from the package" "$root/usr/bin/cvsim" --help
check "the desktop entry starts cvmanager" grep -qx 'Exec=cvmanager' "$root/usr/share/applications/cvmanager.desktop"
check "the scalable icon" test -s "$root/usr/share/icons/hicolor/scalable/apps/cvmanager.svg"
png_size() { # the width from a PNG's header, as a number
  od -An -tu4 --endian=big -j16 -N4 "$1" | tr -d ' '
}
for size in 16 32 48 256; do
  check "the ${size}px icon" test "$(png_size "$root/usr/share/icons/hicolor/${size}x${size}/apps/cvmanager.png")" = "$size"
done
for page in cvmanager cvctl cvsim; do
  check "the $page man page" sh -c "zcat '$root/usr/share/man/man1/$page.1.gz' | grep -q '^\.SH DESCRIPTION'"
done
check "dependencies come from the shared libraries" sh -c "dpkg-deb -f '$deb' Depends | grep -q libqt6widgets6"
echo "package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
