#!/usr/bin/env bash
# The man page has an entry under OPTIONS for every option the program's --help shows,
# and none for an option the program does not know.
# Usage: man_page_options.sh PROGRAM MAN_PAGE_SOURCE
set -euo pipefail
program=$1
page=$2
shown=$("$program" --help | grep -oE '^  --[a-z][a-z-]*' | sed 's/^  //' | sort -u)
# An entry is the .TP line's next line: ".B \-\-name" or ".BI \-\-name".
entries=$(awk '/^\.SH OPTIONS/ { on = 1; next } /^\.SH/ { on = 0 }
               on && previous == ".TP" { print } { previous = $0 }' "$page" |
          grep -oE '^\.BI? \\-\\-[a-z][a-z\\-]*' | sed -E 's/^\.BI? //; s/\\-/-/g' | sort -u)
status=0
while read -r option; do
  echo "$option is shown by --help but has no entry in $page" >&2
  status=1
done < <(comm -23 <(echo "$shown") <(echo "$entries") | grep . || true)
while read -r option; do
  echo "$page has an entry for $option, which --help does not show" >&2
  status=1
done < <(comm -13 <(echo "$shown") <(echo "$entries") | grep . || true)
[ "$status" -eq 0 ] && echo "The man page has an entry for each of the $(echo "$shown" | wc -l) options."
exit "$status"
