#!/usr/bin/env bash
# The Debian package, unpacked into a scratch root: the programs start from there, and the desktop
# entry, the icons, the man pages and the documents are where a desktop and Debian look for them.
# lintian passes it with no error and no warning but those explained in lintian-overrides.
set -uo pipefail
cd "$(dirname "$0")/../.."
here=tests/package
deb=$(scripts/package.sh | tail -n 1)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
doc=$root/usr/share/doc/corvane-device-manager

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
  for section in SYNOPSIS "EXIT STATUS" FILES ENVIRONMENT EXAMPLES "SEE ALSO"; do
    check "the $page man page has $section" sh -c "zcat '$root/usr/share/man/man1/$page.1.gz' | grep -q '^\.SH \"\\?$section'"
  done
  # SEE ALSO names the other two pages, not the page itself.
  check "the $page man page does not refer to itself" sh -c \
    "! zcat '$root/usr/share/man/man1/$page.1.gz' | sed -n '/^\.SH \"SEE ALSO\"/,\$p' | grep -q '^\.BR $page '"
done
check "the cvctl man page has OPTIONS" sh -c "zcat '$root/usr/share/man/man1/cvctl.1.gz' | grep -q '^\.SH OPTIONS'"
check "man pages fit 80 columns" sh -c \
  "for p in '$root'/usr/share/man/man1/*.1.gz; do MANWIDTH=80 man -l \"\$p\" 2>&1 | awk 'length > 80 { bad = 1 } END { exit bad }' || exit 1; done"
check "dependencies come from the shared libraries" sh -c "dpkg-deb -f '$deb' Depends | grep -q libqt6widgets6"

# One version: the package's, the changelog's, the AppStream release and each program's --version.
version=$(dpkg-deb -f "$deb" Version)
check "the package has a version" test -n "$version"
for program in cvmanager cvctl cvsim; do
  check "$program --version says $version" sh -c "test \"\$('$root/usr/bin/$program' --version)\" = '$program $version'"
done
check "the changelog's newest entry is $version" sh -c "zcat '$doc/changelog.gz' | head -n 1 | grep -q '($version)'"
metainfo=$root/usr/share/metainfo/invalid.corvane.cvmanager.metainfo.xml
check "the AppStream release is $version" grep -q "<release version=\"$version\"" "$metainfo"
check "the AppStream metadata validates" appstreamcli validate --no-net "$metainfo"
check "the README in the docs tells of serial port permissions" sh -c \
  "grep -q '^## Serial port permissions' '$doc/README.md' && grep -q dialout '$doc/README.md'"
check "the copyright file is machine-readable" grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$doc/copyright"

# Hardening as the distribution builds: full RELRO (bind now) and fortified calls.
for program in cvmanager cvctl cvsim; do
  check "$program binds now" sh -c "readelf -d '$root/usr/bin/$program' | grep -q 'BIND_NOW'"
  check "$program has read-only relocations" sh -c "readelf -lW '$root/usr/bin/$program' | grep -q GNU_RELRO"
done
check "cvctl calls fortified functions" sh -c "readelf -sW --dyn-syms '$root/usr/bin/cvctl' | grep -q '__.*_chk'"

# lintian: every error and warning, and the hardening notes, unless overridden with a reason.
overrides=$here/lintian-overrides
check "every lintian override gives a reason" sh -c "! grep -v '^#' '$overrides' | grep -v '^\$' | grep -vq '^[a-z0-9-]\\+ [^ ].*'"
report=$(lintian --display-info --pedantic --no-tag-display-limit "$deb" 2>&1)
unexplained=$(printf '%s\n' "$report" | grep -E '^(E|W): |^[IP]: [^ ]+ hardening-' | while read -r line; do
  tag=$(printf '%s\n' "$line" | awk '{print $3}')
  grep -q "^$tag " "$overrides" || printf '%s\n' "$line"
done)
if [ -n "$unexplained" ]; then
  failed=$((failed + 1)); echo "FAILED: lintian:"; printf '%s\n' "$unexplained"
else
  passed=$((passed + 1))
fi
echo "package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
