#!/usr/bin/env bash
# The man page holds the program's table of options: an entry under OPTIONS for every
# option --help shows, with the same value and short name, none for an option the program
# does not know, and the exit codes --help gives.
# Usage: man_page_options.sh PROGRAM MAN_PAGE
set -euo pipefail
program=$1
page=$2
help=$("$program" --help)
# "  -o, --output FILE    help" gives "-o --output FILE"; the value is what stands before
# the two spaces of the help column.
shown=$(echo "$help" | grep -E '^  (-[a-z], )?--[a-z]' | sed -E 's/^  //; s/  .*//; s/, / /' | sort -u)
# An entry is the .TP line's next line, ".B \-\-name" or ".BI \-\-name " VALUE"": its words
# joined as roff joins them, the short name when the entry says "(or -o FILE)".
entries=$(python3 - "$page" <<'EOF'
import re, shlex, sys
lines = open(sys.argv[1], encoding="utf-8").read().splitlines()
on = False
for number, line in enumerate(lines):
    if line.startswith(".SH"):
        on = line.startswith(".SH OPTIONS")
    if not on or number == 0 or lines[number - 1] != ".TP" or not re.match(r"\.BI? \\-\\-[a-z]", line):
        continue
    words = shlex.split(line.split(" ", 1)[1].replace("\\", "\\\\"), posix=True)
    entry = "".join(words)
    for code in ("\\fR", "\\fP", "\\&", "\\%"):
        entry = entry.replace(code, "")
    entry = entry.replace("\\-", "-")
    short = ""
    following = " ".join(lines[number + 1:number + 3])
    found = re.search(r"\(or\s+\.B[IR]? \\-([a-z])\b", following)
    if found:
        short = "-" + found.group(1) + " "
    print(short + entry)
EOF
)
entries=$(echo "$entries" | sort -u)
status=0
while read -r option; do
  echo "--help shows '$option', which has no entry in $page" >&2
  status=1
done < <(comm -23 <(echo "$shown") <(echo "$entries") | grep . || true)
while read -r option; do
  echo "$page has an entry '$option', which --help does not show" >&2
  status=1
done < <(comm -13 <(echo "$shown") <(echo "$entries") | grep . || true)
# The exit codes of the tools, as --help tells them, stand in the page's EXIT STATUS. Read
# from here-strings: grep -q leaving a pipe early would fail the pipeline under pipefail.
exit_status=$(awk '/^\.SH EXIT STATUS/ { on = 1; next } /^\.SH/ { on = 0 } on' "$page")
for code in 0 1 2 130 143 129; do
  grep -qE "^  ([0-9]+, )*$code[ ,]" <<<"$help" || { echo "--help does not tell exit code $code" >&2; status=1; }
  grep -qE "^\.BR? $code\b|^\.BR? .*\b$code\b" <<<"$exit_status" ||
    { echo "$page does not tell exit code $code" >&2; status=1; }
done
[ "$status" -eq 0 ] && echo "The man page has an entry for each of the $(echo "$shown" | wc -l) options."
exit "$status"
