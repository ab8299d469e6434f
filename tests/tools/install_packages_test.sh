#!/usr/bin/env bash
# tools/install-packages against a stand-in dpkg-query and apt-get: which packages count
# as installed (also for two architectures), and the wait for a dpkg lock that another
# process holds.
# Usage: install_packages_test.sh   (needs python3 for the lock holder)
set -euo pipefail
script=$(realpath "$(dirname "$0")/../../tools/install-packages")
work=$(mktemp -d)
holder=
trap '[ -z "$holder" ] || kill "$holder" 2>/dev/null; rm -rf "$work"' EXIT
mkdir "$work/bin"
# dpkg-query -W -f=FORMAT NAME: a line "ARCH WANT STATUS" for each copy of NAME in
# $work/status (lines "NAME ARCH WANT STATUS"); NAME:ARCH picks that copy. The native
# architecture is amd64.
cat >"$work/bin/dpkg-query" <<'SH'
#!/bin/sh
for name; do :; done
case "$name" in
  *:*) lines=$(grep "^${name%%:*} ${name#*:} " "$STATUS_FILE") ;;
  *) lines=$(grep "^$name " "$STATUS_FILE") ;;
esac
[ -n "$lines" ] || { echo "no packages found matching $name" >&2; exit 1; }
printf '%s\n' "$lines" | cut -d' ' -f2-
SH
printf '#!/bin/sh\necho amd64\n' >"$work/bin/dpkg"
printf '#!/bin/sh\necho "$*" >>"$CALLS"\n' >"$work/bin/apt-get"
printf '#!/bin/sh\necho 0\n' >"$work/bin/id"
chmod +x "$work/bin/"*
export PATH="$work/bin:$PATH" STATUS_FILE="$work/status" CALLS="$work/calls"
export ZORVANE_PACKAGE_LOCKS="$work/lock-frontend $work/lock"
touch "$work/lock-frontend" "$work/lock"
# "both" is installed for two architectures (the arm64 libraries beside the native ones),
# "foreign" for arm64 alone, "indep" for all.
cat >"$work/status" <<'TXT'
done amd64 install installed
held amd64 hold installed
pending amd64 install triggers-pending
awaited amd64 install triggers-awaited
removed amd64 deinstall config-files
half amd64 install half-configured
never amd64 unknown not-installed
both amd64 install installed
both arm64 install installed
foreign arm64 install installed
indep all install installed
halfarm amd64 install installed
halfarm arm64 install half-configured
TXT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Which names are installed, as NAMES => what apt-get is asked to install ("" for nothing).
while IFS='|' read -r names expected; do
  rm -f "$CALLS"
  # shellcheck disable=SC2086
  "$script" $names >/dev/null
  asked=
  [ ! -e "$CALLS" ] || asked=$(sed -n '1s/.* install -y -q //p' "$CALLS")
  [ "$asked" = "$expected" ] || fail "$names: asked for '$asked', expected '$expected'"
done <<'CASES'
done held pending awaited|
removed half never unknown-name|removed half never unknown-name
done pending never|never
both both:amd64 both:arm64 indep|
foreign foreign:arm64|foreign
halfarm halfarm:arm64|halfarm:arm64
CASES

# Holds a POSIX lock on FILE for SECONDS, as dpkg holds its own, in the background
# (its process in $holder); returns once the lock is taken.
hold_lock() {
  rm -f "$work/locked"
  python3 -c 'import fcntl, sys, time
f = open(sys.argv[1], "w"); fcntl.lockf(f, fcntl.LOCK_EX); open(sys.argv[2], "w").close()
time.sleep(float(sys.argv[3]))' "$1" "$work/locked" "$2" &
  holder=$!
  while [ ! -e "$work/locked" ]; do sleep 0.05; done
  rm -f "$CALLS"
}

# A lock held for 3 s: the script says so, waits, then installs.
hold_lock "$work/lock" 3
start=$(date +%s%N)
output=$("$script" never)
elapsed=$((($(date +%s%N) - start) / 1000000))
grep -q "waiting for it, up to 10 minutes" <<<"$output" || fail "no word of the wait: $output"
grep -q "install -y -q never" "$CALLS" || fail "not installed after the wait"
[ "$elapsed" -ge 2000 ] || fail "installed after $elapsed ms, while the lock was held"
wait "$holder"

# A lock held longer than the wait: the script gives up without calling apt-get.
hold_lock "$work/lock-frontend" 30
if error=$(ZORVANE_LOCK_WAIT=2 "$script" never 2>&1 >/dev/null); then
  fail "succeeded while the lock was held"
fi
grep -q "still held after 2 seconds" <<<"$error" || fail "no word of giving up: $error"
[ ! -e "$CALLS" ] || fail "apt-get called while the lock was held"

[ "$failures" -eq 0 ] || exit 1
echo "install-packages: every case passed"
