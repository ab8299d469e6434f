#!/usr/bin/env python3
"""Times whole Runs side by side and prints the speed ratios of the README's table.

usage: compare_speed.py BUILD [--rounds N] [--patterns N]...

  BUILD        a build folder configured with -DZORVANE_BENCHMARKS=ON, holding zorvane,
               zorvane48 and bench/run_arithmetic{,48}
  --rounds N   rounds of every measurement, the median is kept (default 9)
  --patterns N the pattern counts to run (default 8 and 64)

Every round runs each program once, one after the other, so that a busy machine slows
them alike. The patterns are the letters example, repeated for larger counts. Before
anything is timed, the arithmetic alone and each program write their nine files in
scratch folders and these are compared: the ratios compare the same work.
"""
import argparse
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

EXAMPLE = Path(__file__).resolve().parent.parent / "examples" / "letters"
OUTPUTS = ["anntr1.rap", "annhid1.dat", "anntr1.wei", "annout1.rap", "annout1.dat",
           "anntr2.wei", "anntr2.rap", "annhid2.dat", "annout2.dat"]
STOP_KEYS = b"PPPP\r"  # from the menu's first command down to STOP


def pattern_folder(root, count):
    folder = root / f"patterns-{count}"
    folder.mkdir()
    for name in ("anninn1.dat", "anntest1.dat"):
        text = (EXAMPLE / name).read_bytes()
        (folder / name).write_bytes(text * ((count + 7) // 8))
    return folder


def run(command, folder, keys=b""):
    started = time.perf_counter()
    done = subprocess.run(command, cwd=folder, input=keys, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - started
    if done.returncode != 0:
        sys.exit(f"{' '.join(map(str, command))} failed ({done.returncode}): "
                 f"{done.stderr.decode(errors='replace')}")
    return elapsed


def same_files(a, b):
    return all((a / name).read_bytes() == (b / name).read_bytes() for name in OUTPUTS)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", type=Path)
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--patterns", type=int, action="append")
    options = parser.parse_args()
    counts = options.patterns or [8, 64]
    build = options.build.resolve()
    programs = {"zorvane": build / "zorvane", "zorvane48": build / "zorvane48",
                "arithmetic": build / "bench" / "run_arithmetic",
                "arithmetic48": build / "bench" / "run_arithmetic48"}
    for path in programs.values():
        if not path.exists():
            sys.exit(f"{path} is missing: build it with -DZORVANE_BENCHMARKS=ON")

    root = Path(tempfile.mkdtemp(prefix="zorvane-speed-"))
    try:
        timed = {}  # name: the command and the folder it runs in
        for count in counts:
            source = pattern_folder(root, count)
            for name, path in programs.items():
                folder = root / f"{name}-{count}"
                shutil.copytree(source, folder)
                if name.startswith("arithmetic"):
                    command = [path, f"patternCount={count}"]
                else:
                    command = [path, "--batch", "--set", f"patternCount={count}"]
                timed[(name, count)] = (command, folder)
                run(command, folder)
            for suffix in ("", "48"):
                if not same_files(root / f"arithmetic{suffix}-{count}",
                                  root / f"zorvane{suffix}-{count}"):
                    sys.exit(f"run_arithmetic{suffix} and zorvane{suffix} wrote different "
                             f"files at {count} patterns")
        start_folder = root / "start"
        start_folder.mkdir()
        timed[("start", 0)] = ([programs["zorvane"], "--headless"], start_folder)
        timed[("true", 0)] = (["true"], start_folder)

        times = {key: [] for key in timed}
        for _ in range(options.rounds):
            for key, (command, folder) in timed.items():
                keys = STOP_KEYS if key[0] == "start" else b""
                times[key].append(run(command, folder, keys))
        median = {key: statistics.median(values) for key, values in times.items()}
    finally:
        shutil.rmtree(root)

    print(f"medians of {options.rounds} rounds")
    for count in counts:
        arithmetic = median[("arithmetic", count)]
        batch = median[("zorvane", count)]
        batch48 = median[("zorvane48", count)]
        print(f"{count} patterns: arithmetic {arithmetic * 1000:.0f} ms, zorvane --batch "
              f"{batch * 1000:.0f} ms, zorvane48 --batch {batch48 * 1000:.0f} ms, "
              f"arithmetic48 {median[('arithmetic48', count)] * 1000:.0f} ms")
        print(f"  goal 1  zorvane --batch / arithmetic          {batch / arithmetic:.2f}  (<= 1.5)")
        print(f"  goal 2  zorvane48 / zorvane                   {batch48 / batch:.2f}  (<= 1.5)")
        print(f"  goal 3  the display (batch - arithmetic) / arithmetic "
              f"{(batch - arithmetic) / arithmetic:.2f}  (<= 0.25)")
    start = median[("start", 0)] - median[("true", 0)]
    print(f"goal 4  headless start to the menu and STOP, above starting 'true': "
          f"{start * 1000:.2f} ms  (<= 2)")


if __name__ == "__main__":
    main()
