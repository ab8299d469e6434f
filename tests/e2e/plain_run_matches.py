#!/usr/bin/env python3
"""The yardstick of the speed table, bench/plain_run.c, does the Run's work: it writes the
same nine files as `zorvane --batch`, byte for byte, on the letters and on random patterns.

usage: plain_run_matches.py PLAIN_RUN ZORVANE
       plain_run_matches.py --skip REASON      (exit 77: the build has no yardstick)
"""
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent.parent / "bench"))
import pattern_sets  # noqa: E402

OUTPUTS = ["anntr1.rap", "annhid1.dat", "anntr1.wei", "annout1.rap", "annout1.dat",
           "anntr2.wei", "anntr2.rap", "annhid2.dat", "annout2.dat"]


def first_difference(a, b):
    for number, (line_a, line_b) in enumerate(zip(a.split(b"\n"), b.split(b"\n")), 1):
        if line_a != line_b:
            return f"line {number}: {line_a[:80]!r} against {line_b[:80]!r}"
    return f"one file is longer ({len(a)} and {len(b)} bytes)"


def main():
    if sys.argv[1] == "--skip":
        print(f"skipped: {' '.join(sys.argv[2:])}")
        return 77
    plain, zorvane = sys.argv[1], sys.argv[2]
    failures = 0
    with tempfile.TemporaryDirectory(prefix="zorvane-plain-") as root:
        for count in (8, 64):
            folders = {}
            for name, command in (("plain_run", [plain, f"patternCount={count}"]),
                                  ("zorvane", [zorvane, "--batch", "--set",
                                               f"patternCount={count}"])):
                folder = Path(root) / f"{name}-{count}"
                folder.mkdir()
                pattern_sets.write_pattern_set(folder, count)
                done = subprocess.run(command, cwd=folder, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.PIPE)
                if done.returncode != 0:
                    print(f"{name} at {count} patterns ended with {done.returncode}: "
                          f"{done.stderr.decode(errors='replace')}")
                    return 1
                folders[name] = folder
            for output in OUTPUTS:
                a = (folders["plain_run"] / output).read_bytes()
                b = (folders["zorvane"] / output).read_bytes()
                if a != b:
                    failures += 1
                    print(f"{output} at {count} patterns differs, plain_run against "
                          f"zorvane: {first_difference(a, b)}")
    if failures == 0:
        print("plain_run wrote the files of zorvane --batch at 8 and 64 patterns")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
