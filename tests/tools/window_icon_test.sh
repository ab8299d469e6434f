#!/usr/bin/env bash
# The window's embedded icon is the installed 32 px one: tools/make-window-icon, run again
# on desktop/icons/zorvane-32.png, writes desktop/icons/zorvane-32.rgba as it stands.
# Usage: window_icon_test.sh   (needs python3)
set -euo pipefail
top=$(realpath "$(dirname "$0")/../..")
made=$(mktemp)
trap 'rm -f "$made"' EXIT
python3 "$top/tools/make-window-icon" "$top/desktop/icons/zorvane-32.png" "$made"
if ! cmp -s "$made" "$top/desktop/icons/zorvane-32.rgba"; then
  echo "desktop/icons/zorvane-32.rgba is not desktop/icons/zorvane-32.png: run tools/make-window-icon" >&2
  exit 1
fi
echo "window icon: the embedded pixels are the installed icon's"
