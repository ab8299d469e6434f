#!/usr/bin/env bash
# Make and Results in the real program, headless, driven by key bytes on standard input,
# each case in a scratch directory with a two-pattern training and test set.
#
# usage: editor_results_e2e.sh PROGRAM
#
# Keys as the menu reads them: P moves the bar down (the Down key's scan code), \r is
# Return, \x1b Escape. The menu starts on Help: Make is one step down, Run two, Results
# three, STOP four. Blanks answer the key waits of a Run; at the menu they do nothing.
set -u

program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

make_=$'P\r'
run_=$'PP\r          '
results_=$'PPP\r'
stop_=$'PPPP\r'

# Two training patterns (the diagonals) and two test patterns (each with one cell off).
writePatterns() {
  local r c line
  : >anninn1.dat
  : >anntest1.dat
  for pattern in 1 2; do
    for r in 1 2 3 4 5 6 7 8; do
      line=""
      for c in 1 2 3 4 5 6 7 8; do
        if { [ "$pattern" = 1 ] && [ "$c" = "$r" ]; } ||
           { [ "$pattern" = 2 ] && [ "$c" = $((9 - r)) ]; }; then
          line+=1
        else
          line+=0
        fi
      done
      printf '%s\r\n' "$line" >>anninn1.dat
      [ "$r" = 4 ] && line=00000000
      printf '%s\r\n' "$line" >>anntest1.dat
    done
  done
}

# runCase NAME KEYS EXPECTED_EXIT [ARGUMENTS...]: runs the program in a fresh directory;
# leaves its output in $out and the directory as the current one.
runCase() {
  name=$1
  local keys=$2 expected=$3
  shift 3
  mkdir -p "$scratch/$name"
  cd "$scratch/$name" || exit 1
  writePatterns
  printf '%s' "$keys" | timeout 120 "$program" --headless "$@" >stdout.txt 2>stderr.txt
  code=$?
  out=$(cat stdout.txt stderr.txt)
  if [ "$code" != "$expected" ]; then
    fail "exit code $code, expected $expected; output: $out"
  fi
}

fail() {
  echo "FAIL $name: $*"
  failures=$((failures + 1))
}

expectOutput() {
  case "$out" in
    *"$1"*) ;;
    *) fail "the output lacks \"$1\": $out" ;;
  esac
}

# The number of lines of a grid file: 8 per pattern written.
expectLines() {
  local file=$1 lines=$2 actual
  if [ ! -f "$file" ]; then
    fail "$file was not written"
    return
  fi
  actual=$(wc -l <"$file")
  [ "$actual" = "$lines" ] || fail "$file has $actual lines, expected $lines"
}

# A pattern count typed in Make is the count of the next Run.
runCase make-then-run "$make_"$'11\r\r'"$run_$stop_" 0
expectOutput "Son........................................"
for file in annhid1.dat annout1.dat annhid2.dat annout2.dat; do expectLines "$file" 8; done

# Without Make the Run takes the default of two patterns.
runCase run-with-defaults "$run_$stop_" 0
for file in annhid1.dat annout1.dat annhid2.dat annout2.dat; do expectLines "$file" 16; done

# The same count given on the command line.
runCase set-option "$run_$stop_" 0 --set patternCount=1
for file in annhid1.dat annout1.dat annhid2.dat annout2.dat; do expectLines "$file" 8; done

runCase set-option-unknown "$stop_" 2 --set cycles=5
expectOutput "cycles"

runCase set-option-bad-value "$stop_" 2 --set learningRate=fast
expectOutput "fast"

# Escape and keys other than 1 to 9 at the editor's prompt are ignored.
runCase make-ignores-escape "$make_"$'\x1b0a\r'"$stop_" 0
expectOutput "Son........................................"

runCase make-letter-for-integer "$make_"$'1abc\r' 106
expectOutput "Runtime error 106 at "

runCase make-letter-for-real "$make_"$'4abc\r' 106
expectOutput "Runtime error 106 at "

# Results after a Run, its key waits answered by blanks and a last Return. A Return taken
# by the menu instead (one wait too few) starts Help, a key the viewer takes from STOP
# (one wait too many) leaves Results chosen: either way the keys run out, exit code 1.
runCase results-after-run "$run_$results_"$' \r'"$stop_" 0
expectOutput "Son........................................"

# Escape at a key wait of the viewer ends the program.
runCase results-escape "$run_$results_"$'\x1b' 1
expectOutput "All done."

# Seven patterns, counted in after the Run: the files hold two, the viewer still shows a
# full page and an empty one and waits three times.
runCase results-count-changed "$run_$make_"$'17\r\r'"$results_"$'  \r'"$stop_" 0
expectOutput "Son........................................"

if [ "$failures" != 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all cases passed"
