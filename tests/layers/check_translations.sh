#!/usr/bin/env bash
# lupdate finds the windows' user-visible texts, the English texts as they stand being the
# source texts: captions from the tables, texts set in code, lists filled in code.
set -euo pipefail
lupdate=$1
cd "$(dirname "$0")/../.."
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
ts=$dir/texts.ts
"$lupdate" -silent -locations none -I . gui ui app -ts "$ts"
status=0
for text in "Step1 : Cable Connection" "Are you sure to set default?" "DEVICE NOT DETECTED" "Connecting...." \
            "Baud Rate written" "Video Auto" "Lutron Mode" "I/O Port/Sensor" "Save support log..." \
            "Firmware Download Wizard"; do
  if ! grep -qF "<source>$text</source>" "$ts"; then
    echo "lupdate did not find \"$text\"" >&2
    status=1
  fi
done
exit "$status"
