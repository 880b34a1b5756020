#!/usr/bin/env bash
# Installs the Debian packages the build needs. Idempotent, and quick when all is present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-svg-dev qt6-l10n-tools
  fonts-dejavu-core
  dbus-daemon
  libcurl4-openssl-dev
  libgtest-dev libgmock-dev
  libbenchmark-dev
  openssl
  clang libclang-rt-14-dev
  libcli11-dev
  dpkg-dev help2man lintian appstream
  ansible-core
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi

echo "setup: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
