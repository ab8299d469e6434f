#!/usr/bin/env bash
# --version shows the upstream version of the change log's top entry (before a Debian
# revision's last "-"), in the program's own form, and the write reaches standard output.
# Usage: version_matches_changelog.sh PROGRAM CHANGELOG
set -euo pipefail
program=$1
changelog=$2
version=$(sed -nE '1s/^zorvane \(([^)]*)\).*/\1/p' "$changelog")
version=${version#*:}
version=${version%-*}
case $(basename "$program") in
  zorvane48) expected="zorvane48 $version (48-bit reals)" ;;
  *) expected="zorvane $version (single-precision reals)" ;;
esac
shown=$("$program" --version)
[ "$shown" = "$expected" ] || { echo "--version shows '$shown', not '$expected'" >&2; exit 1; }
# A full standard output is a failure, said on standard error.
if [ -w /dev/full ]; then
  if "$program" --version >/dev/full 2>/dev/null; then
    echo "--version into a full standard output exits 0" >&2
    exit 1
  fi
  if "$program" --help >/dev/full 2>/dev/null; then
    echo "--help into a full standard output exits 0" >&2
    exit 1
  fi
fi
echo "--version shows '$shown'"
