#!/usr/bin/env bash
# --workspace headless, driven by key bytes, as a new user with an empty home folder.
#
#   workspace_e2e.sh PROGRAM
#
#  1. The documents folder that xdg-user-dir names gets Zorvane with every example; Return
#     on the start screen takes the first (default): its Run writes the expected files.
#  2. The digit 2 takes letters, whose ARGS the Run follows (the tuned letters' files); its
#     recording (--record) replays to the same files (--replay).
#  3. A folder named on the command line: a folder of the user's with a training set is
#     offered, but its ARGS may not name a file (--record): the start screen stays and says
#     so, and nothing is written; the pictures go where the command line said; Escape
#     ends as at a key wait.
#  4. A file named ~/Zorvane: the start falls back to the user's data folder and says why;
#     an example deleted there stays deleted.
#  5. A folder that cannot be made: the start screen says so, Escape ends.
set -u
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
name=$(basename "$program")
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zorvane-workspace.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "workspace e2e ($name): FAIL: $*" >&2
  trap - EXIT
  echo "workspace e2e ($name): the scratch directory is kept: $scratch" >&2
  exit 1
}

# Run, a blank for each of its waits (and more, which the menu ignores), STOP.
run_keys='\0P\0P\r     \0P\0P\0P\0P\r'

start() {  # EXPECTED_CODE KEYS OPTIONS...: the program in $scratch/start with HOME=$home
  local expected=$1 keys=$2
  shift 2
  mkdir -p "$scratch/start"
  (cd "$scratch/start" && printf '%b' "$keys" |
    env HOME="$home" XDG_CONFIG_HOME= timeout 120 "$program" --headless "$@" \
      >"$scratch/console.txt" 2>&1)
  local code=$?
  [ "$code" = "$expected" ] ||
    fail "exit code $code, not $expected: $(tr -d '\a' <"$scratch/console.txt" | tail -n 3)"
}

same_files() {  # FOLDER EXPECTED_CASE
  local file
  for file in "$here/expected/$2/$name"/*; do
    cmp -s "$file" "$1/$(basename "$file")" || fail "$(basename "$file") in $1 differs from $2's"
  done
}

# 1. A new user whose documents folder is Docs.
home="$scratch/home"
mkdir -p "$home/.config" "$home/Docs"
echo 'XDG_DOCUMENTS_DIR="$HOME/Docs"' >"$home/.config/user-dirs.dirs"
if command -v xdg-user-dir >/dev/null && [ "$(HOME=$home xdg-user-dir DOCUMENTS)" = "$home/Docs" ]; then
  workspace="$home/Docs/Zorvane"
else
  workspace="$home/Zorvane"  # without xdg-user-dir the home folder's
fi
start 0 "\r$run_keys" --workspace --delay 0
for example in "$here"/../../examples/*/; do
  example=$(basename "$example")
  [ -f "$workspace/$example/anninn1.dat" ] || fail "the example $example was not copied"
done
same_files "$workspace/default" default
grep -qxF "Son$(printf '%.0s.' $(seq 40))" "$scratch/console.txt" || fail "STOP's message is missing"

# 2. The second folder by its digit; a user's file stands, the rest is as installed.
rm -f "$workspace"/letters/ann{hid,out}*.dat "$workspace"/letters/*.{rap,wei}
start 0 "2$run_keys" --workspace --delay 0 --record "$scratch/keys"
same_files "$workspace/letters" letters-tuned
# Its recording replays the session: the start screen again, the same folder and Run.
rm -f "$workspace"/letters/ann{hid,out}*.dat "$workspace"/letters/*.{rap,wei}
(cd "$scratch/start" && env HOME="$home" XDG_CONFIG_HOME= timeout 120 "$program" \
  --replay "$scratch/keys" --delay 0 >"$scratch/console.txt" 2>&1) || fail "the replay failed"
same_files "$workspace/letters" letters-tuned

# 3. A folder of one's own, named on the command line, relative to the current folder.
mkdir -p "$scratch/start/mine/own"
cp "$here/../../examples/default/anninn1.dat" "$scratch/start/mine/own/"
echo "--set patternCount=2 --record keys.txt" >"$scratch/start/mine/own/ARGS"
mkdir -p "$scratch/start/mine/nothing"
# own is the fifth folder, after the four examples: refused, the start screen stays, and
# 1 then takes default, which the workspace got as well.
start 0 "51$run_keys" --workspace mine --screenshots shots --delay 0
[ ! -e "$scratch/start/mine/own/keys.txt" ] || fail "the ARGS of a folder wrote a file"
same_files "$scratch/start/mine/default" default
[ -f "$scratch/start/shots/0002.png" ] || fail "no screenshots in the folder the command line named"
for shot in "$scratch"/start/mine/*/shots; do
  [ ! -e "$shot" ] || fail "screenshots went to $shot"
done
# Escape on the start screen ends the program as at a key wait.
start 1 '\033' --workspace mine
grep -qxF "All done." "$scratch/console.txt" || fail "Escape on the start screen did not end"

# 4. A file named Zorvane in a home without a documents folder: the menu start falls back to
# the user's data folder, says why on standard error (and on the start screen), and Runs
# there.
home="$scratch/home-with-a-file"
mkdir -p "$home"
echo "a file of the user's" >"$home/Zorvane"
start 0 "\r$run_keys" --workspace --delay 0
same_files "$home/.local/share/zorvane/Zorvane/default" default
grep -qF "the workspace $home/Zorvane cannot be made (a file has that name)" "$scratch/console.txt" ||
  fail "no word of the workspace that could not be made: $(head -n 3 "$scratch/console.txt")"
[ "$(cat "$home/Zorvane")" = "a file of the user's" ] || fail "the user's file Zorvane was changed"
# An example the user deleted stays deleted at the next start.
rm -r "$home/.local/share/zorvane/Zorvane/letters"
start 1 '\033' --workspace
[ ! -e "$home/.local/share/zorvane/Zorvane/letters" ] || fail "a deleted example came back"

# 5. A named folder that cannot be made: the start screen says so (Escape ends), with the
# folder and the reason on standard error too.
start 1 '\033' --workspace "$home/Zorvane/below"
grep -qF "the workspace $home/Zorvane/below cannot be made" "$scratch/console.txt" ||
  fail "no reason for the folder that cannot be made: $(head -n 3 "$scratch/console.txt")"
grep -qxF "All done." "$scratch/console.txt" || fail "Escape did not end the start without a workspace"

echo "workspace e2e ($name): passed"
