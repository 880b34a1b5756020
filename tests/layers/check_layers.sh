#!/usr/bin/env bash
# The folders are layers, each using only those below it: the core (msg, link, protocol, files,
# power), the GUI toolkit (gui), the windows (ui), the shell (app). The command-line tool (cli)
# and the simulated unit (sim) sit beside the GUI on the core. Fails, naming each include that
# reaches up or sideways.
set -euo pipefail
cd "$(dirname "$0")/../.."

# What each folder may include besides itself.
declare -A allowed=(
  [msg]="msg"
  [link]="msg link"
  [files]="msg files"
  [protocol]="msg link files protocol"
  [power]="power"
  [sim]="sim"
  [cli]="msg link files protocol power cli"
  [gui]="msg link files protocol gui"
  [ui]="msg link files protocol power gui ui"
  [app]="msg link files protocol power gui ui app"
)

status=0
for folder in "${!allowed[@]}"; do
  [ -d "$folder" ] || continue
  while IFS=: read -r file _ line; do
    target=$(sed -E 's/.*#include "([^/"]+)\/.*/\1/' <<<"$line")
    [ "$target" = "$line" ] && continue  # not a folder-qualified include
    [ -d "$target" ] || continue
    if ! grep -qw -- "$target" <<<"${allowed[$folder]}"; then
      echo "$file includes $target/: $folder/ may use only ${allowed[$folder]}" >&2
      status=1
    fi
  done < <(grep -rn --include='*.h' --include='*.cpp' '^#include "' "$folder" || true)
done
# The core has no Qt Widgets.
if grep -rln --include='*.h' --include='*.cpp' -E '#include <Q(Widget|Dialog|Label|PushButton|MessageBox|Application)>' \
    msg link protocol files power; then
  echo "the core above includes Qt Widgets" >&2
  status=1
fi
exit "$status"
