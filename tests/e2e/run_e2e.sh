#!/usr/bin/env bash
# End-to-end Runs of the real program, headless, each in a scratch directory.
#
# usage: run_e2e.sh PROGRAM SUITE [--update]
#   PROGRAM  the zorvane or zorvane48 binary; its expected files lie under
#            expected/<case>/<program name>/
#   SUITE    runs    every example set and variant, byte for byte against the expected
#                    files, the rules of check_run_files.py, and two Runs in one process
#            errors  the ways a Run stops early: exit code, message, what the files hold
#            refusal a pattern count below 1 and a vector width the machine lacks are
#                    refused without touching any file
#   --update (runs only) write the expected files from this program instead of comparing;
#            read them by hand before committing them.
set -u

here=$(cd "$(dirname "$0")" && pwd)
examples=$(cd "$here/../../examples" && pwd)
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
programName=$(basename "$program")
suite=$2
update=${3:-}

# A vector width (ZORVANE_VECTORS) that this machine lacks: nothing to test here.
if ! refusal=$("$program" --version 2>&1 >/dev/null); then
  echo "skipped: $refusal"
  exit 77
fi

outputs="annhid1.dat annout1.dat annhid2.dat annout2.dat anntr1.rap annout1.rap anntr2.rap anntr1.wei anntr2.wei"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
passed=0
failed=0

fail() {
  echo "FAIL $currentCase: $*"
  caseFailed=1
}

startCase() {
  currentCase=$1
  caseFailed=0
  caseDir=$scratch/$currentCase
  mkdir -p "$caseDir"
  cp "$examples/$2/anninn1.dat" "$examples/$2/anntest1.dat" "$caseDir/"
}

endCase() {
  if [ "$caseFailed" = 0 ]; then
    echo "ok   $currentCase"
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
  fi
}

# Byte for byte; on a mismatch the first differing line of both files.
sameFile() {
  local expected=$1 actual=$2 label=$3
  if [ ! -e "$expected" ]; then
    fail "$label: expected file $expected is missing"
    return
  fi
  if [ ! -f "$actual" ]; then
    fail "$label: the program left no such file"
    return
  fi
  local report
  if ! report=$(cmp "$expected" "$actual" 2>&1); then
    fail "$label differs: $report"
    local line
    line=$(printf '%s\n' "$report" | sed -n 's/.*line \([0-9]*\).*/\1/p')
    if [ -n "$line" ]; then
      echo "  expected line $line: $(sed -n "${line}p" "$expected" | cut -c1-120 | cat -A)"
      echo "  actual   line $line: $(sed -n "${line}p" "$actual" | cut -c1-120 | cat -A)"
    fi
  fi
}

# The first lines of a file, exactly as they stand (CR LF kept).
firstLines() {
  head -n "$2" "$1"
}

run() {  # run DIR EXPECTED_CODE STDIN_TEXT ARGS...: runs the program in DIR
  local dir=$1 expectedCode=$2 keys=$3
  shift 3
  (cd "$dir" && printf '%b' "$keys" | "$program" "$@" >"$dir/console.txt" 2>&1)
  local code=$?
  if [ "$code" != "$expectedCode" ]; then
    fail "exit code $code, expected $expectedCode; console: $(tr -d '\a' <"$dir/console.txt" | tail -n 3)"
  fi
}

consoleHas() {
  if ! grep -qF -- "$1" "$caseDir/console.txt"; then
    fail "the console does not show \"$1\": $(tr -d '\a' <"$caseDir/console.txt" | tail -n 3)"
  fi
}

onlyInputFilesLeft() {
  local left
  left=$(cd "$caseDir" && ls -A | grep -vx -e anninn1.dat -e anntest1.dat -e console.txt |
    tr '\n' ' ')
  [ -z "$left" ] || fail "files were created: $left"
}

# --- runs -----------------------------------------------------------------------------

# case          example  patterns  options
runCases="
default         default  2
default-1       default  1         --set patternCount=1
default-7       default  7         --set patternCount=7
default-epochs0 default  2         --set net2Epochs=0
default-cycles0 default  2         --set net1Cycles=0
letters         letters  8         --set patternCount=8
letters-6       letters  6         --set patternCount=6
letters-epochs3 letters  8         --set patternCount=8 --set net2Epochs=3
letters-tuned   letters  8         --set patternCount=8 --set neighbourX=0 --set neighbourY=3 --set learningRate=0.005 --set net2Epochs=5
letters-no-inhibition letters-no-inhibition 8 --set patternCount=8 --set neighbourX=0 --set neighbourY=3 --set learningRate=0.005 --set net2Epochs=5 --set inhibition=0
letters-wide-window letters-wide-window 8 --set patternCount=8 --set neighbourX=7 --set neighbourY=7 --set learningRate=0.005 --set net2Epochs=5
"

checkOutputs() {  # checkOutputs DIR CASE: every output file against the expected copy
  local dir=$1 name=$2 expected=$here/expected/$2/$programName file
  for file in $outputs; do
    if [ "$name" = default-epochs0 ] && { [ "$file" = annout1.rap ] || [ "$file" = annout1.dat ]; }; then
      # No epoch ran: what an earlier Run left there stays as it was.
      sameFile "$here/fixtures/earlier-$file" "$dir/$file" "$file (left from before)"
    else
      sameFile "$expected/$file" "$dir/$file" "$file"
    fi
  done
}

runSuite() {
  local name example count options extra
  while read -r name example count options; do
    [ -n "$name" ] || continue
    startCase "$name" "$example"
    extra=""
    if [ "$name" = default-epochs0 ]; then
      cp "$here/fixtures/earlier-annout1.rap" "$caseDir/annout1.rap"
      cp "$here/fixtures/earlier-annout1.dat" "$caseDir/annout1.dat"
      extra=--no-epochs
    fi
    # shellcheck disable=SC2086
    run "$caseDir" 0 "" --batch $options
    if [ "$update" = --update ]; then
      mkdir -p "$here/expected/$name/$programName"
      for file in $outputs; do
        [ "$extra" = --no-epochs ] && case $file in annout1.*) continue ;; esac
        cp "$caseDir/$file" "$here/expected/$name/$programName/$file"
      done
    fi
    checkOutputs "$caseDir" "$name"
    batchEndLine
    local rules
    # shellcheck disable=SC2086
    if ! rules=$(python3 "$here/check_run_files.py" "$caseDir" "$count" $extra); then
      fail "the files break the rules:"
      printf '%s\n' "$rules" | head -n 20 | sed 's/^/  /'
    fi
    endCase

    # Two Runs in one process: the second starts from the same seed and parameters and
    # must write the same files. Keys: Run, a key at each of its three waits, twice, STOP.
    case $name in default | letters) ;; *) continue ;; esac
    startCase "$name-twice" "$example"
    # shellcheck disable=SC2086
    run "$caseDir" 0 'PP\r   PP\r   PPPP\r' --headless $options
    consoleHas "Son........................................"
    checkOutputs "$caseDir" "$name"
    endCase
  done <<<"$runCases"
}

# The line at the end of a batch Run: every file it names is there, in the folder named.
batchEndLine() {
  local line files file
  line=$(grep -a "^$programName: the Run wrote .* in $(cd "$caseDir" && pwd -P)\$" \
    "$caseDir/console.txt")
  [ -n "$line" ] || { fail "no line naming the files the batch Run wrote"; return; }
  files=$(sed -e "s/^$programName: the Run wrote //" -e 's/ in .*//' -e 's/,//g' <<<"$line")
  [ "$(wc -w <<<"$files")" -ge 7 ] || fail "the batch Run names only: $files"
  for file in $files; do
    [ -s "$caseDir/$file" ] || fail "the batch Run names $file, which is not there"
  done
}

# On a terminal a batch Run rewrites one progress line, which ends before the last line.
progressOnTerminal() {
  startCase letters-terminal letters
  (cd "$caseDir" && script -qec "'$program' --batch --set patternCount=8 >/dev/null" \
    /dev/null >terminal.txt </dev/null)
  grep -aq $'\r'"$programName: Network 1, " "$caseDir/terminal.txt" ||
    fail "no progress line of Network 1 on the terminal"
  grep -aq $'\r'"$programName: test, pattern [1-8] of 8, [0-9.]* s"$'\033' "$caseDir/terminal.txt" ||
    fail "no progress line of the test pass on the terminal: $(tr '\r' '\n' <"$caseDir/terminal.txt" | tail -n 3)"
  grep -aq "^$programName: the Run wrote " "$caseDir/terminal.txt" ||
    fail "the line of the files written does not start a line of its own"
  endCase
}

# --- errors ---------------------------------------------------------------------------

header='Pattern number:    1\r\n'

errorSuite() {
  local expected=$here/expected/default/$programName

  startCase missing-training-set default
  rm "$caseDir/anninn1.dat"
  run "$caseDir" 2 "" --batch
  consoleHas "Runtime error 2 at"
  consoleHas "$programName: the Run stopped and had written no files in"
  onlyInputFilesLeft
  endCase

  startCase missing-test-set default
  rm "$caseDir/anntest1.dat"
  run "$caseDir" 2 "" --batch
  consoleHas "Runtime error 2 at"
  onlyInputFilesLeft
  endCase

  # The trace file is created before the grid file, and nothing is written before both are.
  startCase directory-for-hidden-file default
  mkdir "$caseDir/annhid1.dat"
  run "$caseDir" 5 "" --batch
  consoleHas "Runtime error 5 at"
  consoleHas "annhid1.dat"
  [ -f "$caseDir/anntr1.rap" ] && [ ! -s "$caseDir/anntr1.rap" ] ||
    fail "anntr1.rap should have been created empty"
  endCase

  # The first weight dump cannot be created: the header already written is in the trace.
  startCase directory-for-weight-dump default
  mkdir "$caseDir/anntr1.wei"
  run "$caseDir" 5 "" --batch
  consoleHas "anntr1.wei"
  sameFile <(printf "$header") "$caseDir/anntr1.rap" "anntr1.rap (as far as it got)"
  [ -f "$caseDir/annhid1.dat" ] && [ ! -s "$caseDir/annhid1.dat" ] ||
    fail "annhid1.dat should be there and empty"
  endCase

  startCase full-disk-weight-dump default
  ln -s /dev/full "$caseDir/anntr1.wei"
  run "$caseDir" 101 "" --batch
  consoleHas "Runtime error 101 at"
  consoleHas "anntr1.wei"
  sameFile <(printf "$header") "$caseDir/anntr1.rap" "anntr1.rap (as far as it got)"
  endCase

  # The hidden grids fail when they are written out; the trace closed before them is whole.
  startCase full-disk-hidden-file default
  ln -s /dev/full "$caseDir/annhid1.dat"
  run "$caseDir" 101 "" --batch
  consoleHas "Runtime error 101 at"
  consoleHas "annhid1.dat"
  sameFile "$expected/anntr1.rap" "$caseDir/anntr1.rap" "anntr1.rap"
  sameFile "$expected/anntr1.wei" "$caseDir/anntr1.wei" "anntr1.wei"
  endCase

  # Escape at the first wait: the program ends there, keeping what it wrote.
  startCase escape-at-first-pattern default
  run "$caseDir" 1 'PP\r\033' --headless
  consoleHas "All done."
  sameFile <(printf "$header") "$caseDir/anntr1.rap" "anntr1.rap (as far as it got)"
  endCase

  # A malformed Network 2 dump stops the test pass at its first pattern. The keys are fed
  # one wait at a time: anntr2.wei is replaced while the program waits at the first test
  # pattern, which comes before the dump is read back.
  startCase malformed-weight-dump default
  mkfifo "$caseDir/keys"
  (cd "$caseDir" && "$program" --headless <keys >console.txt 2>&1; echo $? >code.txt) &
  local pid=$!
  exec 3>"$caseDir/keys"
  # In subshells: a program that has already stopped must not take the script with it.
  (printf 'PP\r  ' >&3) 2>/dev/null
  local waited=0
  while [ ! -f "$caseDir/anntr2.rap" ] && [ $waited -lt 600 ]; do
    sleep 0.05
    waited=$((waited + 1))
  done
  printf 'Last weights\r\n0.125 0.1x3 ' >"$caseDir/anntr2.wei"
  (printf ' ' >&3) 2>/dev/null
  wait "$pid"
  exec 3>&-
  [ "$(cat "$caseDir/code.txt")" = 106 ] || fail "exit code $(cat "$caseDir/code.txt"), expected 106"
  consoleHas "Runtime error 106 at"
  consoleHas "anntr2.wei"
  sameFile <(firstLines "$expected/anntr2.rap" 68) "$caseDir/anntr2.rap" "anntr2.rap (first pattern)"
  sameFile <(firstLines "$expected/annhid2.dat" 8) "$caseDir/annhid2.dat" "annhid2.dat (first pattern)"
  [ -f "$caseDir/annout2.dat" ] && [ ! -s "$caseDir/annout2.dat" ] ||
    fail "annout2.dat should be there and empty"
  endCase
}

# --- refusal --------------------------------------------------------------------------

refusalSuite() {
  local count
  for count in 0 -1; do
    # Run, one key at the refusal, then STOP: no file is touched and the program goes on.
    startCase "pattern-count-$count" default
    run "$caseDir" 0 'PP\r PPPP\r' --headless --set patternCount=$count
    consoleHas "Son........................................"
    onlyInputFilesLeft
    endCase
  done
  # A vector width that is none of the machine's: one line, exit code 2, no file touched.
  startCase "vector-width-refused" default
  ZORVANE_VECTORS=wide run "$caseDir" 2 '' --batch
  consoleHas "$programName: ZORVANE_VECTORS=wide: no vector width of this machine (it has none"
  [ "$(wc -l <"$caseDir/console.txt")" = 1 ] || fail "more than one line on the console"
  onlyInputFilesLeft
  endCase
}

case $suite in
  runs)
    runSuite
    progressOnTerminal
    ;;
  errors) errorSuite ;;
  refusal) refusalSuite ;;
  *)
    echo "unknown suite $suite" >&2
    exit 2
    ;;
esac

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
