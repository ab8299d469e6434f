#!/usr/bin/env bash
# The run-time error's box in the real window, under a virtual X display.
#
#   error_box_window.sh PROGRAM     (PROGRAM: a built or installed zorvane or zorvane48)
#
# Needs Xvfb, xdotool, xwininfo, ImageMagick (import, convert) and python3. A Run in a
# folder without anninn1.dat stops with run-time error 2. For each way of closing the box
# (Return, Escape, a click on OK, the close button) the box must be drawn inside the
# program's own window (no second window, no child process) while the program waits, and
# then the program ends with the exit code and terminal text of a headless run. A click
# beside OK does nothing. Ended by SIGTERM while the box shows, within 1 s neither a
# process of it nor a window is left.
# Exits non-zero with a message on the first failure; the scratch directory is kept then.
set -u

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/window_test_support.sh
. "$here/window_test_support.sh"
window_test_begin "error box test" error-box "Xvfb xdotool xwininfo import convert python3 timeout" "$@"
test_set="$here/../../examples/letters/anntest1.dat"
[ -f "$test_set" ] || fail "no test set at $test_set"

# The headless reference: Run (Down, Down, Return) in a folder with the test set only.
reference="$scratch/headless"
mkdir -p "$reference"
cp "$test_set" "$reference/"
(cd "$reference" && printf '\0P\0P\r' | timeout 30 "$program" --headless >stdout 2>stderr)
reference_rc=$?
[ "$reference_rc" = 2 ] || fail "the headless Run without anninn1.dat ended with $reference_rc, not 2"

start_virtual_display 800 600

# The top-level windows of the display, one id a line.
windows() { xwininfo -root -children | awk '/^ +0x/ { print $1 }' | sort; }

# The OK button: in the window's picture (640 x 480 at scale 1), the column 4 pixels into
# the centred 64-pixel button holds a run of 12 or more white pixels, taller than any
# letter, between the button's light green edges at x 288 and 351. Prints the run's
# middle row, or nothing; saves the window's picture as BOX.
find_ok() {  # ROOT BOX
  convert "$1" -crop "640x480+${window_x}+${window_y}" +repage "PNG24:$2" || return
  convert "$2" -depth 8 rgb:- | python3 -c '
import sys
pixels = sys.stdin.buffer.read()
def colour(x, y):
    at = (y * 640 + x) * 3
    return pixels[at:at + 3]
run = 0
for y in range(481):
    if y < 480 and colour(292, y) == b"\xff\xff\xff":
        run += 1
        continue
    middle = y - run // 2 - 1
    if run >= 12 and colour(288, middle) == colour(351, middle) == b"\x55\xff\x55":
        print(middle)
        break
    run = 0
'
}

# Starts the program at scale 1 in a fresh folder DIR, waits for its window and types the
# keys of a Run, then waits for the box. Sets program_pid, window, window_x, window_y and
# ok_y (the middle of the OK button, in the window).
start_error() {  # DIR
  local dir=$1 before
  mkdir -p "$dir"
  cp "$test_set" "$dir/"
  (cd "$dir" && exec "$program" --scale 1 --mute >stdout 2>stderr) &
  program_pid=$!
  find_window "$dir"
  before=$(windows)
  xdotool key --delay 40 Down Down Return || fail "xdotool could not type"
  ok_y=""
  for _ in $(seq 50); do
    import -window root "$scratch/root.png" 2>/dev/null &&
      ok_y=$(find_ok "$scratch/root.png" "$dir/box.png")
    [ -n "$ok_y" ] && break
    kill -0 "$program_pid" 2>/dev/null || fail "the program ended without showing the box"
    sleep 0.2
  done
  [ -n "$ok_y" ] || fail "the window shows no box with an OK button; see $scratch/root.png"
  sleep 0.3
  kill -0 "$program_pid" 2>/dev/null || fail "the program ended while the box showed"
  [ "$(windows)" = "$before" ] || fail "a window came or went with the box"
  [ -z "$(pgrep -P "$program_pid")" ] || fail "the program has a child process while the box shows"
}

for way in Return Escape click close; do
  dir="$scratch/$way"
  start_error "$dir"
  case $way in
    click)
      xdotool mousemove --sync "$((window_x + 320))" "$((window_y + ok_y))" click 1 ||
        fail "OK could not be clicked" ;;
    close)
      python3 "$here/close_window.py" "$window" || fail "the close button could not be pressed" ;;
    *)
      xdotool key "$way" || fail "$way could not be typed" ;;
  esac
  wait_for_end 5
  [ "$run_rc" = "$reference_rc" ] ||
    fail "closed by $way, the program ended with exit code $run_rc, not $reference_rc"
  cmp -s "$dir/stdout" "$reference/stdout" ||
    fail "closed by $way, the terminal text differs from the headless run's"
done

# A click beside the button does not close the box.
start_error "$scratch/beside"
xdotool mousemove --sync "$((window_x + 200))" "$((window_y + ok_y))" click 1 || fail "no click"
sleep 0.5
kill -0 "$program_pid" 2>/dev/null || fail "a click beside OK closed the box"

# SIGTERM while the box shows: within a second neither the process nor a window of it is
# left.
kill -TERM "$program_pid"
left_window=""
for _ in $(seq 10); do
  sleep 0.1
  left_window=$(xwininfo -root -children | grep -E "\"$name( - [^\"]*)?\"")
  ! kill -0 "$program_pid" 2>/dev/null && [ -z "$left_window" ] && break
done
kill -0 "$program_pid" 2>/dev/null && fail "the program is still there 1 s after SIGTERM"
wait "$program_pid" 2>/dev/null
program_pid=""
[ -z "$left_window" ] || fail "a window is left 1 s after SIGTERM: $left_window"

passed=1
echo "error box test ($name): passed"
