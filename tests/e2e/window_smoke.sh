#!/usr/bin/env bash
# Smoke test of the real window under a virtual X display.
#
#   window_smoke.sh PROGRAM     (PROGRAM: a built zorvane or zorvane48)
#
# Needs Xvfb, xdotool, xwininfo, ImageMagick (import, convert, compare, identify) and
# python3. It
#  0. runs PROGRAM without any display: the graphics start must fail (exit code 1);
#  1. runs PROGRAM headless with the same keys, for the reference pictures;
#  2. runs it in a window at scale 1 and types the keys into the window: Make (the text
#     screen), a parameter typed with a correction, back; Help and back; the refusal of
#     Results; Escape in the menu; STOP. While it waits it checks that the window shows
#     exactly the reference picture (the command screen, the text screen centred on
#     black, the edited parameter, the help screen); at the end the exit code 0, the end
#     message, and the pictures of every key wait equal to those of the headless run, so
#     each key arrived once and as the right character; the window has the 32 px icon
#     and, beneath the picture, the strip that says "press a key" at a wait;
#  3. runs a whole Run of the letters example in the window, with keys typed while it
#     computes, and checks that it writes the same files and pictures as headless;
#  4. runs it with the scale left to the program (2 on this display), checks the window
#     size and its picture, every pixel doubled, then the picture centred on black in a
#     larger and in a smaller window, and presses the close button: the
#     program ends as Escape at a key wait does ("All done.", exit code 1).
#     Its sound system is the machine's: standard error must stay empty without a device;
#  5. runs a recorded session with the watcher's keys (pause, steps, slower, faster, full
#     speed), checks the title and that a paused program rests, replays the recording
#     headless (the same files and pictures) and decodes the GIF (16 colours, the last
#     frame the last picture);
#  6. types every key of a 64-pattern Run ahead at once, ten times: each Run ends by STOP;
#  7. presses the close button in a Run that pauses 2 ms a step (the strip says nothing
#     while it computes): it ends within a second.
# The run-time error's box in the window has a test of its own, error_box_window.sh.
# Exits non-zero with a message on the first failure; the scratch directory is kept then.
set -u

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/window_test_support.sh
. "$here/window_test_support.sh"
window_test_begin "window smoke test" window-smoke "Xvfb xdotool xwininfo import convert compare identify python3 timeout" "$@"

son="Son$(printf '%.0s.' $(seq 40))"

# The display is as large as the scale-2 window needs; the program chooses 2 on it.
screen_width=1400
screen_height=1100

# --- The keys, step by step: what xdotool types and the bytes the headless program reads.
# To Make (item 2: Down, Down, Up) and into the text screen.
keys_make=(Down Down Up Return)
bytes_make='\0P\0P\0H\r'
# Parameter 5 (the cycles) typed as 7, 8, Backspace, 7: 77, shown where it was typed.
keys_edit=(5 7 8 BackSpace 7 Return)
bytes_edit='578\b7\r'
# Return at the editor's prompt goes back to the command screen.
keys_leave_make=(Return)
bytes_leave_make='\r'
# Up on Help moves nothing; then to Help.
keys_help=(Up Down Up Return)
bytes_help='\0H\0P\0H\r'
# A blank leaves Help; Results (Down twice and a capital P) refused; Tab leaves the
# refusal; Escape in the menu is ignored; four Downs to STOP.
keys_rest=(space Down Down P KP_Enter Tab Escape Down P Down Down Return)
bytes_rest=' \0P\0PP\r\t\033\0PP\0P\0P\r'

# A Run of the letters example: Run (Down, Down), a blank for each of its key waits and
# more, typed on while it computes (blanks do nothing in the menu), then Results (three
# Downs) with a blank for each of its three pages, then STOP.
run_example="$here/../../examples/letters"
run_option=(--set patternCount=8)
keys_run=(Down Down Return)
for _ in $(seq 30); do keys_run+=(space); done
keys_run+=(Down Down Down Return space space space Down Down Down Down Return)
bytes_run='\0P\0P\r'"$(printf ' %.0s' $(seq 30))"'\0P\0P\0P\r   \0P\0P\0P\0P\r'

# --- Headless reference runs. Each prefix run ends when its keys do; the last picture it
# saved is the screen the window must show after the same keys.
headless() {  # DIR BYTES [OPTIONS...]
  local dir=$1 bytes=$2
  shift 2
  mkdir -p "$dir"
  printf '%b' "$bytes" >"$dir/keys"
  (cd "$dir" && timeout 60 "$program" --headless --screenshots shots "$@" <keys >stdout 2>stderr)
  echo $? >"$dir/rc"
}

last_picture() {  # DIR
  local last
  last=$(ls "$1/shots" 2>/dev/null | sort | tail -n 1)
  [ -n "$last" ] || fail "the headless run in $1 saved no screenshot"
  echo "$1/shots/$last"
}

headless "$scratch/ref-start" ''
headless "$scratch/ref-make" "$bytes_make"
headless "$scratch/ref-edit" "$bytes_make$bytes_edit"
headless "$scratch/ref-help" "$bytes_make$bytes_edit$bytes_leave_make$bytes_help"
headless "$scratch/ref-all" "$bytes_make$bytes_edit$bytes_leave_make$bytes_help$bytes_rest"
[ "$(cat "$scratch/ref-all/rc")" = 0 ] ||
  fail "the headless run with the same keys ended with exit code $(cat "$scratch/ref-all/rc"), not 0"
grep -qxF "$son" "$scratch/ref-all/stdout" ||
  fail "the headless run with the same keys did not write the end message"
mkdir -p "$scratch/ref-run"
cp "$run_example"/*.dat "$scratch/ref-run/" || fail "no pattern files in $run_example"
headless "$scratch/ref-run" "$bytes_run" "${run_option[@]}"
[ "$(cat "$scratch/ref-run/rc")" = 0 ] ||
  fail "the headless Run ended with exit code $(cat "$scratch/ref-run/rc"), not 0"
picture_start=$(last_picture "$scratch/ref-start")
picture_make=$(last_picture "$scratch/ref-make")
picture_edit=$(last_picture "$scratch/ref-edit")
picture_help=$(last_picture "$scratch/ref-help")

# --- No display at all: the window cannot be opened and the graphics start fails, rather
# than the program waiting invisibly for keys.
mkdir -p "$scratch/no-display"
(cd "$scratch/no-display" &&
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 20 "$program" --mute \
    </dev/null >stdout 2>stderr)
no_display_rc=$?
[ "$no_display_rc" = 1 ] ||
  fail "without a display the program ended with exit code $no_display_rc, not 1 (124: it hung)"
grep -q "^Graphics error: " "$scratch/no-display/stdout" ||
  fail "without a display the program did not report a graphics error"
grep -qx "Press Return to end." "$scratch/no-display/stdout" ||
  fail "without a display the program does not say that it waits for Return"

# --- The virtual display.
start_virtual_display "$screen_width" "$screen_height"

start_window_run() {  # DIR OPTIONS...
  local dir=$1
  shift
  mkdir -p "$dir"
  (cd "$dir" && exec "$program" --screenshots shots "$@" >stdout 2>stderr) &
  program_pid=$!
  find_window "$dir"
}

# True once the window shows REFERENCE (a screenshot of colour numbers, 640 x 480 or the
# text screen's 640 x 400) centred in 640 x 480 and scaled by SCALE, and that centred on
# black in the window; retried for a while, since the program takes the keys and draws in
# its own time.
window_shows() {  # REFERENCE SCALE LABEL
  local reference=$1 scale=$2 label=$3 difference="" strip
  strip=$(strip_rectangle "$scale")
  convert "$reference" -background black -gravity center -extent 640x480 \
    -gravity north -extent 640x$((480 + strip_height)) -sample "$((scale * 100))%" \
    -gravity center -extent "${window_width}x${window_height}" \
    -fill black -draw "rectangle $strip" "PNG24:$scratch/expected-$label.png" ||
    fail "could not prepare the picture $reference"
  for _ in $(seq 50); do
    if import -window root "$scratch/root.png" 2>/dev/null &&
      convert "$scratch/root.png" \
        -crop "${window_width}x${window_height}+${window_x}+${window_y}" +repage \
        "PNG24:$scratch/window-$label.png" &&
      convert "$scratch/window-$label.png" -fill black -draw "rectangle $strip" \
        "PNG24:$scratch/picture-$label.png"; then
      difference=$(compare -metric AE "$scratch/picture-$label.png" \
        "$scratch/expected-$label.png" "$scratch/difference-$label.png" 2>&1)
      [ "$difference" = 0 ] && return 0
    fi
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.2
  done
  echo "window smoke test ($name): the window ($label) differs from $reference in" \
    "'$difference' pixels; see $scratch/window-$label.png and difference-$label.png" >&2
  return 1
}

# The strip beneath the picture (12 of its pixels high), where the window says that the
# program waits for a key: "X0,Y0 X1,Y1" in the window at SCALE, the picture and the strip
# centred together.
strip_height=12
strip_rectangle() {  # SCALE
  local left=$(((window_width - 640 * $1) / 2)) top=$(((window_height - (480 + strip_height) * $1) / 2))
  top=$((top + 480 * $1))
  echo "$left,$top $((left + 640 * $1 - 1)),$((top + strip_height * $1 - 1))"
}

# The count of yellow pixels (the wait's words) in the strip of the window at SCALE.
strip_yellow() {  # SCALE
  local rectangle size place
  rectangle=$(strip_rectangle "$1")
  read -r place size <<<"$(echo "$rectangle" | awk -F'[ ,]' '{ print $1 "+" $2, ($3 - $1 + 1) "x" ($4 - $2 + 1) }')"
  import -window root "$scratch/strip-root.png" 2>/dev/null &&
    convert "$scratch/strip-root.png" -crop "${size}+$((window_x + ${place%+*}))+$((window_y + ${place#*+}))" \
      +repage -fill black +opaque '#FFFF55' -fill white -opaque '#FFFF55' -format '%[fx:int(mean*w*h+0.5)]' info:
}

# Waits up to 5 s for the strip to show the wait (WANTED yes) or nothing (WANTED no).
strip_says_wait() {  # SCALE WANTED LABEL
  local yellow=""
  for _ in $(seq 25); do
    yellow=$(strip_yellow "$1")
    if [ "$2" = yes ]; then [ "${yellow:-0}" -gt 0 ] && return 0; else [ "${yellow:-1}" = 0 ] && return 0; fi
    sleep 0.2
  done
  fail "the strip beneath the picture ($3) has $yellow yellow pixels; wanted the wait's words: $2"
}

type_keys() {
  xdotool key --delay 40 "$@" || fail "xdotool could not type $*"
}

# The pictures of every key wait of a window run equal those of the headless run.
same_pictures() {  # WINDOW_RUN HEADLESS_RUN
  local window_pictures headless_pictures picture difference
  window_pictures=$(ls "$1/shots" 2>/dev/null | sort)
  headless_pictures=$(ls "$2/shots" 2>/dev/null | sort)
  [ -n "$window_pictures" ] || fail "the window run in $1 saved no screenshots"
  [ "$window_pictures" = "$headless_pictures" ] ||
    fail "the window run in $1 saved $(echo "$window_pictures" | wc -l) pictures, the headless" \
      "run $(echo "$headless_pictures" | wc -l): the keys did not arrive as typed"
  for picture in $window_pictures; do
    difference=$(compare -metric AE "$1/shots/$picture" "$2/shots/$picture" null: 2>&1)
    [ "$difference" = 0 ] ||
      fail "picture $picture of the window run in $1 differs from the headless one" \
        "($difference pixels)"
  done
}

# --- Run 1: scale 1, the whole key path.
run1="$scratch/window-1"
start_window_run "$run1" --scale 1
[ "${window_width}x${window_height}" = 640x492 ] ||
  fail "with --scale 1 the window is ${window_width}x${window_height}, not 640x492"
xprop -id "$window" _NET_WM_ICON | grep -q 'Icon (32 x 32)' || fail "the window has no 32 x 32 icon"
window_shows "$picture_start" 1 start || fail "the window does not show the command screen"
strip_says_wait 1 yes "at the menu"
type_keys "${keys_make[@]}"
window_shows "$picture_make" 1 make || fail "the window does not show the parameter editor's text screen"
type_keys "${keys_edit[@]}"
window_shows "$picture_edit" 1 edit || fail "the window does not show the edited parameter"
type_keys "${keys_leave_make[@]}" "${keys_help[@]}"
window_shows "$picture_help" 1 help || fail "the window does not show the help screen"
type_keys "${keys_rest[@]}"
wait_for_end 30
[ "$run_rc" = 0 ] || fail "after STOP the program ended with exit code $run_rc, not 0"
grep -qxF "$son" "$run1/stdout" || fail "after STOP the end message is missing from standard output"

# Every key wait's picture equals the headless run's: no key lost, doubled or changed.
same_pictures "$run1" "$scratch/ref-all"

# --- Run 2: a whole Run with keys typed while it computes, then Results.
run2="$scratch/window-run"
mkdir -p "$run2"
cp "$run_example"/*.dat "$run2/"
start_window_run "$run2" --scale 1 "${run_option[@]}"
type_keys "${keys_run[@]}"
wait_for_end 60
[ "$run_rc" = 0 ] || fail "after the Run and STOP the program ended with exit code $run_rc, not 0"
grep -qxF "$son" "$run2/stdout" || fail "after the Run and STOP the end message is missing"
for file in "$scratch/ref-run"/*.dat "$scratch/ref-run"/*.rap "$scratch/ref-run"/*.wei; do
  [ -e "$file" ] || fail "the headless Run wrote no $(basename "$file")"
  cmp -s "$file" "$run2/$(basename "$file")" ||
    fail "the Run in the window wrote a different $(basename "$file") from the headless Run"
done
same_pictures "$run2" "$scratch/ref-run"

# --- Run 3: the scale the program chooses, and the close button. The sound system as
# the machine has it: without a sound device it must say nothing on standard error.
run3="$scratch/window-3"
SDL_AUDIODRIVER= start_window_run "$run3"
[ "${window_width}x${window_height}" = 1280x984 ] ||
  fail "on a ${screen_width}x${screen_height} display the window is" \
    "${window_width}x${window_height}, not 1280x984 (scale 2)"
window_shows "$picture_start" 2 scaled || fail "the scaled window does not show the command screen"
# A window made larger or smaller shows the largest whole factor that fits, centred on
# black (sizes whose margins split evenly).
for size in 1400x1000:2 900x572:1; do
  xdotool windowsize --sync "$window" "${size%x*}" "$(echo "$size" | sed 's/.*x//; s/:.*//')" ||
    fail "the window could not be resized to ${size%:*}"
  window_place "$window"
  [ "${window_width}x${window_height}" = "${size%:*}" ] ||
    fail "the window is ${window_width}x${window_height} after resizing to ${size%:*}"
  window_shows "$picture_start" "${size#*:}" "resized-${size%:*}" ||
    fail "the window resized to ${size%:*} does not show the command screen at scale ${size#*:}"
done
python3 "$here/close_window.py" "$window" || fail "the close button could not be pressed"
wait_for_end 10
[ "$run_rc" = 1 ] || fail "after the close button the program ended with exit code $run_rc, not 1"
grep -qxF "All done." "$run3/stdout" || fail "after the close button \"All done.\" is missing"
[ ! -s "$run3/stderr" ] || fail "standard error is not empty: $(head -n 3 "$run3/stderr")"

# --- Run 4: the watcher's keys in a recorded session. F7 three times (5 ms a step), a
# pause before the Run's first wait, three single steps, faster, resume, full speed; the
# title says so. The recording replayed headless gives the same files and pictures, and
# the GIF's frames hold the 16 colours only and end on the last picture.
run4="$scratch/window-watched"
mkdir -p "$run4"
cp "$run_example"/*.dat "$run4/"
start_window_run "$run4" --scale 1 "${run_option[@]}" --record keys --gif run.gif
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$program_pid/stat"; }
title_is "^$name - full speed - press a key\$" "at the menu's key wait"
type_keys F12
for _ in $(seq 50); do [ -s "$run4/zorvane-0001.png" ] && break; sleep 0.1; done
difference=$(compare -metric AE "$run4/zorvane-0001.png" "$picture_start" null: 2>&1)
[ "$difference" = 0 ] || fail "F12 did not save the command screen as zorvane-0001.png"
title_is "^$name - saved zorvane-0001.png\$" "after F12"
title_is "^$name - full speed - press a key\$" "two seconds after F12"
type_keys F7 F7 F7 F5 Down Down Return space
title_is "^$name - Network 1, pattern 1 of 8 - 5 ms - paused\$" "paused"
before=$(cpu_ticks)
sleep 1
used=$(($(cpu_ticks) - before))
[ "$used" -lt 20 ] || fail "paused, the program used $used hundredths of a second of CPU in 1 s"
type_keys F6 F6 F6 F8
title_is "^$name - Network 1, pattern 1 of 8 - 2 ms - paused\$" "stepped, faster"
type_keys F5 F9
title_is "^$name - (Network|test).* - full speed( - press a key)?\$" "resumed at full speed"
type_keys space space Down Down Down Return space space space Down Down Down Down Return
wait_for_end 60
[ "$run_rc" = 0 ] || fail "the watched session ended with exit code $run_rc, not 0"
grep -qx "$name: saved zorvane-0001.png" "$run4/stderr" ||
  fail "F12 did not tell the terminal: $(head -n 3 "$run4/stderr")"
replay="$scratch/replay"
mkdir -p "$replay"
cp "$run_example"/*.dat "$replay/"
(cd "$replay" && timeout 60 "$program" --headless --screenshots shots "${run_option[@]}" \
  <"$run4/keys" >stdout 2>stderr) || fail "the headless replay of the recording failed"
for file in "$run4"/*.dat "$run4"/*.rap "$run4"/*.wei; do
  cmp -s "$file" "$replay/$(basename "$file")" ||
    fail "the replay wrote a different $(basename "$file") from the watched session"
done
same_pictures "$run4" "$replay"
mkdir -p "$scratch/frames"
convert "$run4/run.gif" -coalesce "$scratch/frames/%04d.png" ||
  fail "ImageMagick cannot decode the GIF"
[ "$(identify -format '%W x %H\n' "$run4/run.gif" | sort -u)" = "640 x 480" ] ||
  fail "the GIF is not 640 x 480"
python3 - "$scratch/frames" <<'CHECK' || fail "the GIF's frames hold other colours"
import subprocess, sys, pathlib
palette = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
           0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF}
for frame in sorted(pathlib.Path(sys.argv[1]).glob("*.png")):
    text = subprocess.run(["convert", str(frame), "-unique-colors", "-depth", "8", "txt:-"],
                          capture_output=True, text=True, check=True).stdout
    for line in text.splitlines()[1:]:
        colour = int(line.split("#")[1][:6], 16)
        if colour not in palette:
            sys.exit(f"{frame.name}: colour #{colour:06X}")
CHECK
last_frame=$(ls "$scratch/frames" | sort | tail -n 1)
last_shot=$(ls "$run4/shots" | sort | tail -n 1)
difference=$(compare -metric AE "$scratch/frames/$last_frame" "$run4/shots/$last_shot" null: 2>&1)
[ "$difference" = 0 ] ||
  fail "the GIF's last frame differs from the last screenshot in $difference pixels"

# --- Run 5: a Run of 64 patterns with every key typed ahead at once, many times: Run, a
# blank for each of its three waits, STOP. Each time the Run must come back to the menu
# and STOP end it.
ahead="$scratch/typed-ahead"
mkdir -p "$ahead"
for _ in $(seq 8); do cat "$run_example/anninn1.dat"; done >"$ahead/anninn1.dat"
for _ in $(seq 8); do cat "$run_example/anntest1.dat"; done >"$ahead/anntest1.dat"
for attempt in $(seq 10); do
  rm -f "$ahead"/*.rap "$ahead"/an*[0-9].wei "$ahead/annhid1.dat" "$ahead"/annout*.dat \
    "$ahead/annhid2.dat"
  start_window_run "$ahead" --scale 1 --set patternCount=64
  xdotool key --delay 10 Down Down Return space space space Down Down Down Down Return ||
    fail "xdotool could not type"
  wait_for_end 30
  [ "$run_rc" = 0 ] ||
    fail "typed ahead, attempt $attempt ended with exit code $run_rc, not 0 (STOP was lost)"
  [ -s "$ahead/annout2.dat" ] || fail "typed ahead, attempt $attempt did not finish the Run"
done

# --- Run 6: the window takes its events while a Run pauses between steps for less than a
# display frame: the close button pressed in a Run of 64 patterns at 2 ms a step ends it
# within a second. (The events once waited for the next key wait, and a window system
# that finds a program not answering its checks may take the keyboard away from it.)
start_window_run "$ahead" --scale 1 --set patternCount=64 --delay 2
type_keys Down Down Return space
strip_says_wait 1 no "while the Run computes"
sleep 1
kill -0 "$program_pid" 2>/dev/null || fail "the delayed Run ended before the close button"
python3 "$here/close_window.py" "$window" || fail "the close button could not be pressed"
wait_for_end 1
[ "$run_rc" = 1 ] || fail "closed in a delayed Run, the program ended with exit code $run_rc, not 1"

passed=1
echo "window smoke test ($name): passed"
