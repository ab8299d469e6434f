#!/usr/bin/env bash
# The desktop's start as a new user would meet it, under a virtual X display.
#
#   desktop_start.sh PROGRAM     (a built zorvane or zorvane48, or the installed one)
#
# Needs Xvfb, xdotool, ImageMagick (import, convert, compare) and python3. With an empty
# home folder, `PROGRAM --workspace` (the desktop entry's command) started there must show
# the start screen in its window (the same picture as the headless program's with the
# same home), at 5 ms a step; Return on the first example, then Run with a key at each of
# its waits, must write the nine files of the default example's Run, and STOP end it.
# Exits non-zero with a message on the first failure; the scratch directory is kept then.
set -u

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/window_test_support.sh
. "$here/window_test_support.sh"
window_test_begin "desktop start test" desktop-start "Xvfb xdotool import convert compare timeout" "$@"
expected="$here/expected/default/$name"
[ -d "$expected" ] || fail "no expected files at $expected"

# The display fits one window at scale 1, which the program then chooses itself.
start_virtual_display 800 600

# A new user: an empty home, nothing of a desktop's settings.
home="$scratch/home"
mkdir -p "$home"
as_new_user() {
  env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CONFIG_DIRS -u XDG_DATA_DIRS HOME="$home" "$@"
}

(cd "$home" && exec env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CONFIG_DIRS -u XDG_DATA_DIRS \
  HOME="$home" "$program" --workspace --mute >"$scratch/stdout" 2>"$scratch/stderr") &
program_pid=$!
find_window "$scratch"
[ "${window_width}x${window_height}" = 640x492 ] ||
  fail "the window is ${window_width}x${window_height}, not 640x492 (the picture and the strip beneath it)"

title_is "^$name - 5 ms - press a key\$" "on the start screen"

# The start screen, as the headless program draws it with the same home (its folders are
# there now, so both show the same list).
as_new_user "$program" --headless --workspace --screenshots "$scratch/reference" \
  </dev/null >/dev/null 2>&1
[ -f "$scratch/reference/0001.png" ] || fail "the headless program saved no start screen"
difference=""
for _ in $(seq 50); do
  if import -window root "$scratch/root.png" 2>/dev/null &&
    convert "$scratch/root.png" -crop "640x480+${window_x}+${window_y}" +repage "PNG24:$scratch/start.png"; then
    difference=$(compare -metric AE "$scratch/start.png" "$scratch/reference/0001.png" null: 2>&1)
    [ "$difference" = 0 ] && break
  fi
  sleep 0.2
done
[ "$difference" = 0 ] ||
  fail "the window's start screen differs in '$difference' pixels; see $scratch/start.png"

# Return on the first example, then Run with a key for each wait.
workspace="$home/Zorvane"
[ -n "$(as_new_user xdg-user-dir DOCUMENTS 2>/dev/null)" ] &&
  [ "$(as_new_user xdg-user-dir DOCUMENTS)" != "$home" ] &&
  workspace="$(as_new_user xdg-user-dir DOCUMENTS)/Zorvane"
xdotool key --delay 100 Return || fail "xdotool could not type"
title_is "^$name - 5 ms - press a key\$" "on the command screen"
xdotool key --delay 100 Down Down Return space || fail "xdotool could not type"
title_is "^$name - Network 1, pattern 1 of 2 - 5 ms( - press a key)?\$" "in the Run"
for _ in $(seq 600); do
  [ -f "$workspace/default/annout2.dat" ] &&
    [ "$(xdotool getwindowname "$window" 2>/dev/null)" = "$name - 5 ms - press a key" ] && break
  kill -0 "$program_pid" 2>/dev/null || fail "the program ended in the Run"
  xdotool key space 2>/dev/null
  sleep 0.5
done
[ -f "$workspace/default/annout2.dat" ] || fail "the Run did not come to its end in 5 minutes"
xdotool key --delay 100 Down Down Down Down Return || fail "xdotool could not type"
wait_for_end 10
[ "$run_rc" = 0 ] || fail "the program ended with exit code $run_rc, not 0"
grep -qxF "Son$(printf '%.0s.' $(seq 40))" "$scratch/stdout" || fail "STOP's message is missing"

count=0
for file in "$expected"/*; do
  cmp -s "$file" "$workspace/default/$(basename "$file")" ||
    fail "$(basename "$file") of the Run differs from the default example's"
  count=$((count + 1))
done
[ "$count" = 9 ] || fail "$count expected files, not nine"

passed=1
echo "desktop start test ($name): passed"
