#!/bin/bash
# Two builds of a program draw the same Runs: every step's frame (an animated GIF with a
# frame after each step), the screenshots at every key wait, the files, the console's
# last lines and the exit code, on the letters example with its settings, on 16 random
# patterns and on Runs that stop with a range error. The new program draws them at every
# width of vector registers this machine has (ZORVANE_VECTORS), the old one at its default.
#
# usage: bench/compare_frames.sh OLD_PROGRAM NEW_PROGRAM
set -u
old=$(realpath "$1")
new=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
widths=()
for width in none sse2 avx2 avx512; do
  ZORVANE_VECTORS=$width "$new" --version > /dev/null 2>&1 && widths+=("$width")
done
echo "widths of the new program: ${widths[*]}"
status=0
for run in letters random16 overflow4E18 overflow1E19; do
  for who in old "${widths[@]/#/new-}"; do
    folder=$scratch/$who/$run
    mkdir -p "$folder/shots"
    case $run in
      letters) python3 -c "import sys; sys.path.insert(0, '$here'); import pattern_sets; pattern_sets.write_pattern_set('$folder', 8)"
               read -r -a settings < "$here/../examples/letters/ARGS" ;;
      random16) python3 -c "import sys; sys.path.insert(0, '$here'); import pattern_sets; pattern_sets.write_pattern_set('$folder', 16)"
                settings=(--set patternCount=16) ;;
      overflow*) python3 -c "import sys; sys.path.insert(0, '$here'); import pattern_sets; pattern_sets.write_pattern_set('$folder', 8)"
                 settings=(--set patternCount=8 --set "normalization=${run#overflow}") ;;
    esac
    program=$old
    width=
    [ "$who" != old ] && program=$new && width=${who#new-}
    (cd "$folder" && ZORVANE_VECTORS=$width "$program" --batch "${settings[@]}" --gif run.gif --gif-every 1 \
       --screenshots shots > console.txt 2>&1; echo "exit $?" >> console.txt)
    # The console names the folder.
    sed -i "s|$folder||" "$folder/console.txt"
  done
  for width in "${widths[@]}"; do
    if diff -r -q "$scratch/old/$run" "$scratch/new-$width/$run"; then
      echo "$run at $width: the same ($(stat -c %s "$scratch/new-$width/$run/run.gif") bytes" \
           "of frames, $(ls "$scratch/new-$width/$run/shots" | wc -l) screenshots)"
    else
      echo "$run at $width: DIFFERENT"
      status=1
    fi
  done
done
exit $status
