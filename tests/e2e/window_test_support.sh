# What the window tests share (window_smoke.sh, error_box_window.sh, desktop_start.sh,
# window_exits.sh), sourced by them after they set `here` to their own folder:
#   window_test_begin LABEL SCRATCH_NAME "TOOL..." "$@"
# checks the script's one argument, PROGRAM (a path, or a name found in PATH), and the
# tools, and sets program, name
# and scratch; fail stops the test with a message, and at the end the program and the
# display are stopped and the scratch directory removed (kept when the test failed).

fail() {
  echo "$test_label ($name): FAIL: $*" >&2
  exit 1
}

window_test_begin() {
  test_label=$1
  local scratch_name=$2 tools=$3 tool
  shift 3
  if [ $# -ne 1 ]; then
    echo "usage: $0 PROGRAM" >&2
    exit 2
  fi
  local given=$1
  name=""
  program=$(command -v "$given" 2>/dev/null) && program=$(realpath "$program" 2>/dev/null) ||
    program=""
  if [ -z "$program" ] || [ ! -x "$program" ]; then
    echo "$test_label: no program at '$given'" >&2
    exit 2
  fi
  name=$(basename "$program")
  for tool in $tools; do
    command -v "$tool" >/dev/null 2>&1 || fail "'$tool' is not installed"
  done
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/zorvane-$scratch_name.XXXXXX") || fail "no scratch directory"
  xvfb_pid=""
  program_pid=""
  helper_pids=()
  pinned=()
  window_manager=0
  passed=0
  trap window_test_finish EXIT
  trap 'exit 130' INT TERM HUP
}

window_test_finish() {
  if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then
    kill "$program_pid" 2>/dev/null
    wait "$program_pid" 2>/dev/null
  fi
  local helper
  for helper in "${helper_pids[@]}"; do
    kill "$helper" 2>/dev/null
    wait "$helper" 2>/dev/null
  done
  if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  if [ "$passed" = 1 ]; then
    rm -rf "$scratch"
  else
    echo "$test_label ($name): the scratch directory is kept: $scratch" >&2
  fi
}

# A virtual X display of WIDTH x HEIGHT: sets DISPLAY (exported) and xvfb_pid. It takes a
# free number away from the low ones that other programs on a shared machine take, and
# does not reset when its last client leaves: a program started during such a reset is
# refused.
start_virtual_display() {  # WIDTH HEIGHT
  local width=$1 height=$2
  for _ in $(seq 10); do
    : >"$scratch/display"
    "${pinned[@]}" Xvfb ":$((100 + RANDOM % 800))" -displayfd 3 -screen 0 "${width}x${height}x24" \
      -nolisten tcp -noreset 3>"$scratch/display" 2>"$scratch/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do
      [ -s "$scratch/display" ] && break
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    [ -s "$scratch/display" ] && break
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=""
  done
  [ -s "$scratch/display" ] || fail "Xvfb did not start: $(tail -n 3 "$scratch/xvfb.log")"
  DISPLAY=":$(head -n 1 "$scratch/display")"
  export DISPLAY
  export SDL_VIDEODRIVER=x11
  # The dummy sound device lets the bell's path run without sound hardware.
  export SDL_AUDIODRIVER=dummy
  unset WAYLAND_DISPLAY
  # ZORVANE_WINDOW_MANAGER=openbox: every window test runs under a window manager too.
  case "${ZORVANE_WINDOW_MANAGER:-}" in
    "") ;;
    openbox) start_window_manager ;;
    *) fail "no window manager '$ZORVANE_WINDOW_MANAGER' known (only openbox)" ;;
  esac
}

# Keeps one core busy and sets `pinned`, the command prefix that puts the display, the
# window manager and the program on it: the order in which they run then varies the most,
# as on a busy machine. Two loops of our own keep it busy until the test ends.
pin_to_a_busy_core() {
  local core
  core=$(python3 -c 'import os; print(max(os.sched_getaffinity(0)))') || fail "no core to pin to"
  pinned=(taskset -c "$core")
  for _ in 1 2; do
    "${pinned[@]}" sh -c 'while :; do :; done' &
    helper_pids+=($!)
  done
}

# Openbox on the display, pinned as the display is; returns once it manages the screen
# (the root window names its check window).
start_window_manager() {
  "${pinned[@]}" openbox --sm-disable >"$scratch/openbox.log" 2>&1 &
  helper_pids+=($!)
  for _ in $(seq 100); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
      window_manager=1
      return 0
    fi
    sleep 0.1
  done
  fail "openbox did not start: $(tail -n 3 "$scratch/openbox.log")"
}

# Waits for the window of the program started as program_pid and gives it the focus
# (without a window manager the focus is given, under one it is asked for). Sets window, window_x,
# window_y, window_width and window_height.
find_window() {  # OUTPUT_DIR (whose stdout and stderr are shown when the program ends)
  window=""
  for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name "^$name - " 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    if ! kill -0 "$program_pid" 2>/dev/null; then
      kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb has gone: $(tail -n 3 "$scratch/xvfb.log")"
      fail "the program ended before its window appeared: $(tail -n 3 "$1/stdout" "$1/stderr")"
    fi
    sleep 0.1
  done
  [ -n "$window" ] || fail "no window named $name appeared within 10 s"
  # Where the window's own pixels lie on the screen, inside a window manager's frame.
  window_place "$window"
  if [ "$window_manager" = 1 ]; then
    xdotool windowactivate --sync "$window" || fail "the window could not be activated"
  else
    xdotool windowfocus --sync "$window" || fail "the window could not be given the focus"
  fi
}

# Sets window_x, window_y, window_width and window_height of WINDOW: its own pixels, on
# the screen (a window manager's frame is left out).
window_place() {  # WINDOW
  local info
  info=$(xwininfo -id "$1") || fail "xwininfo knows no window $1"
  window_x=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
  window_y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
  window_width=$(sed -n 's/^ *Width: *//p' <<<"$info")
  window_height=$(sed -n 's/^ *Height: *//p' <<<"$info")
}

wait_for_end() {  # SECONDS -> exit code in $run_rc
  for _ in $(seq "$(($1 * 10))"); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$program_pid" 2>/dev/null && fail "the program did not end within $1 s"
  wait "$program_pid"
  run_rc=$?
  program_pid=""
}

# Waits up to 10 s for the window's title to match PATTERN (an extended regular expression).
title_is() {  # PATTERN LABEL
  local title=""
  for _ in $(seq 100); do
    title=$(xdotool getwindowname "$window" 2>/dev/null)
    grep -qE "$1" <<<"$title" && return 0
    sleep 0.1
  done
  fail "the title ($2) is '$title', not like '$1'"
}
