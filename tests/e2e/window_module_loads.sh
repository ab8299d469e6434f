#!/usr/bin/env bash
# The window module loads into the program (dlopen with RTLD_NOW: every symbol it takes
# from the program must be there) and opens no window without a display: the program says
# why in the window's own words, not the loader's.
# Usage: window_module_loads.sh PROGRAM
set -euo pipefail
program=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$program" </dev/null >out.txt 2>&1 || status=$?
if [ "$status" -ne 1 ]; then
  echo "expected exit code 1 (the end of the key input), got $status" >&2
  cat out.txt >&2
  exit 1
fi
if grep -E "cannot be loaded|is no window module|was found neither" out.txt >&2; then
  echo "the window module did not load" >&2
  exit 1
fi
grep -q "No window could be opened (" out.txt || { cat out.txt >&2; exit 1; }
echo "The window module loaded and found no display."
