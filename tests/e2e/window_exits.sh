#!/usr/bin/env bash
# Every way out of the real window under a window manager, on a busy core.
#
#   window_exits.sh PROGRAM     (PROGRAM: a built or installed zorvane or zorvane48)
#
# Needs Xvfb, openbox, xdotool, xprop, taskset, python3 and timeout. The display, openbox
# and the program share one core that two loops keep busy (the condition under which a
# window manager's answers arrive while the window closes). At the start screen, the
# command screen, Help, Make, a Run that computes, a Run's key wait and the run-time
# error's box, the program is ended by STOP, Escape, the window manager's close and
# SIGTERM, ZORVANE_EXIT_REPEAT times each (default 3): every end must give the exit code
# and the last line of a headless run (STOP 0 and its dots; a close or Escape 1 and
# "All done."; the box 2 and its error; SIGTERM the signal's 143), and standard error no
# word of the window system.
# Exits non-zero with a message on the first failure; the scratch directory is kept then.
set -u

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/window_test_support.sh
. "$here/window_test_support.sh"
window_test_begin "window exits test" window-exits "Xvfb openbox xdotool xprop taskset python3 timeout" "$@"
example="$here/../../examples/letters"
[ -f "$example/anninn1.dat" ] || fail "no example at $example"
repeat=${ZORVANE_EXIT_REPEAT:-3}

pin_to_a_busy_core
start_virtual_display 800 600
[ "$window_manager" = 1 ] || start_window_manager

stop_text="Son$(printf '%.0s.' $(seq 40))"
error_text="Runtime error 2 at opening anninn1.dat for reading (file not found)."

# Each case: the screen's name, the keys that lead there (from the first screen), the way
# out (a key, "close" or "TERM"), the exit code and the last line of standard output.
cases=$(
  cat <<CASES
start||close|1|All done.
start||Escape|1|All done.
start||TERM|143|
menu|Down Down Down Down Return||0|$stop_text
menu||close|1|All done.
menu||TERM|143|
help|Return|Escape|1|All done.
help|Return|close|1|All done.
help|Return|TERM|143|
make|Down Return|close|1|All done.
make|Down Return|TERM|143|
training|Down Down Return space|close|1|All done.
training|Down Down Return space|TERM|143|
keywait|Down Down Return|Escape|1|All done.
keywait|Down Down Return|close|1|All done.
keywait|Down Down Return|TERM|143|
box|Down Down Return|Escape|2|$error_text
box|Down Down Return|Return|2|$error_text
box|Down Down Return|close|2|$error_text
box|Down Down Return|TERM|143|
CASES
)

# Starts the program for SCREEN in DIR: the start screen from --workspace in a home of its
# own, the error box in a folder without the training set, the others in a copy of the
# example (the Run slowed so that it still computes, or waits, when it is ended).
start_program() {  # SCREEN DIR
  local screen=$1 dir=$2 options=(--scale 1 --mute)
  mkdir -p "$dir"
  case $screen in
    start) options+=(--workspace) ;;
    box) cp "$example/anntest1.dat" "$dir/" ;;
    *) cp "$example"/*.dat "$dir/" ;;
  esac
  [ "$screen" = training ] && options+=(--delay 50)
  (cd "$dir" && HOME="$dir" exec "${pinned[@]}" "$program" "${options[@]}" >stdout 2>stderr) &
  program_pid=$!
  find_window "$dir"
}

# Waits until the title of the window is like PATTERN (at a key wait, or computing).
settle() {  # SCREEN
  case $1 in
    training) title_is " - Network 1, pattern [0-9]+ of [0-9]+ - 50 ms\$" "computing" ;;
    keywait) title_is " - Network 1, .* - press a key\$" "at a key wait of the Run" ;;
    box) sleep 1 ;;
    *) title_is " - press a key\$" "at $1" ;;
  esac
}

count=0
while IFS='|' read -r screen keys way code last; do
  for round in $(seq "$repeat"); do
    dir="$scratch/$screen-$way-$round"
    start_program "$screen" "$dir"
    title_is " - press a key\$" "at the first screen"
    # shellcheck disable=SC2086
    [ -z "$keys" ] || xdotool key --delay 60 $keys || fail "xdotool could not type"
    [ -z "$way" ] || settle "$screen"
    case $way in
      close) python3 "$here/close_window.py" "$window" || fail "the close could not be asked" ;;
      TERM) kill -TERM "$program_pid" ;;
      "") ;;
      *) xdotool key "$way" || fail "$way could not be typed" ;;
    esac
    wait_for_end 20
    label="$screen ended by ${way:-its keys} (round $round)"
    [ "$run_rc" = "$code" ] ||
      fail "$label: exit code $run_rc, not $code; standard error: $(head -c 300 "$dir/stderr")"
    if [ -n "$last" ]; then
      [ "$(tail -n 1 "$dir/stdout")" = "$last" ] ||
        fail "$label: the last line is '$(tail -n 1 "$dir/stdout")', not '$last'"
    fi
    [ ! -s "$dir/stderr" ] || fail "$label: standard error says $(head -c 300 "$dir/stderr")"
    count=$((count + 1))
  done
done <<<"$cases"

passed=1
echo "window exits test ($name): $count ends under openbox on a busy core, each as specified"
