#!/usr/bin/env python3
"""Times whole Runs side by side and prints the speed ratios of the README's table.

usage: compare_speed.py BUILD [--rounds N] [--patterns N]... [--cpu N] [--vectors WIDTH]
                       [--window DISPLAY] [--soft SOFT]

  BUILD        a build folder configured with -DZORVANE_BENCHMARKS=ON, holding zorvane,
               zorvane48, bench/run_arithmetic{,48} and bench/plain_run
  --rounds N   rounds of every measurement, the median is kept (default 9)
  --patterns N the pattern counts to run (default 8, 64 and 512)
  --cpu N      every program pinned to processor N (taskset), so that other work on the
               machine moves none of them between cores
  --vectors W  the programs' vector width (ZORVANE_VECTORS: none, sse2, avx2, avx512)
  --window D   also time zorvane in a window on the X display D (a running Xvfb, say),
               keys typed with xdotool, against the same keys headless
  --soft SOFT  also time the zorvane of the build folder SOFT, configured with
               -DZORVANE_SOFT_EXTENDED=ON, against BUILD's zorvane (the same files first)

Every round runs each program once, one after the other (in the opposite order every
other round), so that a busy machine slows them alike; a ratio is the median of the
rounds' own ratios, with their spread. The patterns are the letters example at 8 and random grids from a fixed seed
at any other count (bench/pattern_sets.py). The yardstick is bench/plain_run.c, the Run
written plainly in C: every time is given against it. Before anything is timed, the
yardstick, the arithmetic alone and each program write their nine files in scratch
folders and these are compared: the ratios compare the same work.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

import pattern_sets

OUTPUTS = ["anntr1.rap", "annhid1.dat", "anntr1.wei", "annout1.rap", "annout1.dat",
           "anntr2.wei", "anntr2.rap", "annhid2.dat", "annout2.dat"]
STOP_KEYS = b"PPPP\r"  # from the menu's first command down to STOP
RUN_KEYS = b"PP\r   " + STOP_KEYS  # Run, a key at each of its three waits, STOP
# The same keys as xdotool names them.
WINDOW_STOP = ["Down"] * 4 + ["Return"]
WINDOW_RUN = ["Down", "Down", "Return", "space", "space", "space"] + WINDOW_STOP


def pattern_folder(root, count):
    folder = root / f"patterns-{count}"
    folder.mkdir()
    pattern_sets.write_pattern_set(folder, count)
    return folder


PINNED = []  # taskset and its processor, from --cpu


def run(command, folder, keys=b""):
    started = time.perf_counter()
    done = subprocess.run(PINNED + list(command), cwd=folder, input=keys,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - started
    if done.returncode != 0:
        sys.exit(f"{' '.join(map(str, command))} failed ({done.returncode}): "
                 f"{done.stderr.decode(errors='replace')}")
    return elapsed


def run_in_window(command, folder, keys, display):
    """The program in a window, the keys typed as soon as it shows; the time from the first
    key to its end, so that how soon the window shows counts in neither Run nor STOP."""
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy", SDL_VIDEODRIVER="x11")
    started = time.perf_counter()
    program = subprocess.Popen(command, cwd=folder, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        # By its process: the window of the round before may still be closing. Looked for
        # again a moment after it shows, in case the first one was replaced; the keys are
        # timed from the first, so the wait counts nowhere.
        window = []
        for settle in (0, 0.2):
            time.sleep(settle)
            window = []
            while not window and time.perf_counter() - started < 10:
                window = subprocess.run(["xdotool", "search", "--pid", str(program.pid),
                                         "--onlyvisible", "--name", "^zorvane( |$)"],
                                        env=env, capture_output=True, text=True).stdout.split()
        if not window:
            sys.exit("no window of zorvane appeared within 10 s")
        subprocess.run(["xdotool", "windowfocus", "--sync", window[0]], env=env, check=True)
        # All keys at once, as headless standard input gives them: the program keeps keys
        # typed ahead, so the Run's time is its own, not the typing's.
        started = time.perf_counter()
        subprocess.run(["xdotool", "key", "--delay", "1"] + keys, env=env, check=True)
        # A blocking wait: Popen.wait with a timeout polls, up to 50 ms late.
        guard = threading.Timer(120, program.kill)
        guard.start()
        returncode = program.wait()
        guard.cancel()
        if returncode != 0:
            sys.exit(f"the window run ended with {returncode}")
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
    return time.perf_counter() - started


def same_files(a, b):
    return all((a / name).read_bytes() == (b / name).read_bytes() for name in OUTPUTS)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", type=Path)
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--patterns", type=int, action="append")
    parser.add_argument("--window")
    parser.add_argument("--soft", type=Path)
    parser.add_argument("--cpu", type=int)
    parser.add_argument("--vectors")
    options = parser.parse_args()
    if options.cpu is not None:
        PINNED[:] = ["taskset", "-c", str(options.cpu)]
    if options.vectors:
        os.environ["ZORVANE_VECTORS"] = options.vectors
    counts = options.patterns or [8, 64, 512]
    build = options.build.resolve()
    programs = {"zorvane": build / "zorvane", "zorvane48": build / "zorvane48",
                "arithmetic": build / "bench" / "run_arithmetic",
                "arithmetic48": build / "bench" / "run_arithmetic48",
                "plain": build / "bench" / "plain_run"}
    if options.soft:
        programs["soft"] = options.soft.resolve() / "zorvane"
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
                if name.startswith("arithmetic") or name == "plain":
                    command = [path, f"patternCount={count}"]
                else:
                    command = [path, "--batch", "--set", f"patternCount={count}"]
                timed[(name, count)] = (command, folder)
                run(command, folder)
            if not same_files(root / f"plain-{count}", root / f"zorvane-{count}"):
                sys.exit(f"plain_run and zorvane wrote different files at {count} patterns")
            for suffix in ("", "48"):
                if not same_files(root / f"arithmetic{suffix}-{count}",
                                  root / f"zorvane{suffix}-{count}"):
                    sys.exit(f"run_arithmetic{suffix} and zorvane{suffix} wrote different "
                             f"files at {count} patterns")
            if options.soft and not same_files(root / f"zorvane-{count}", root / f"soft-{count}"):
                sys.exit(f"the Extended zorvane wrote other files at {count} patterns")
        start_folder = root / "start"
        start_folder.mkdir()
        timed[("start", 0)] = ([programs["zorvane"], "--headless"], start_folder)
        timed[("true", 0)] = (["true"], start_folder)

        times = {key: [] for key in timed}
        for round_number in range(options.rounds):
            order = list(timed.items())
            if round_number % 2:
                order.reverse()
            for key, (command, folder) in order:
                keys = STOP_KEYS if key[0] == "start" else b""
                times[key].append(run(command, folder, keys))
            # A Run's cost in the window and headless: a Run and STOP, less STOP alone, so
            # that starting and ending the program count in neither.
            for count in counts if options.window else []:
                folder = root / f"patterns-{count}"
                command = [programs["zorvane"], "--scale", "1", "--mute", "--set",
                           f"patternCount={count}"]
                for name, keys, window_keys in (("run", RUN_KEYS, WINDOW_RUN),
                                                 ("stop", STOP_KEYS, WINDOW_STOP)):
                    times.setdefault(("window " + name, count), []).append(
                        run_in_window(command, folder, window_keys, options.window))
                    times.setdefault(("headless " + name, count), []).append(
                        run(command[:1] + ["--headless"] + command[4:], folder, keys))
        median = {key: statistics.median(values) for key, values in times.items()}
    finally:
        shutil.rmtree(root)

    def ratio(top, bottom):
        """The median of the rounds' own ratios, and their lowest and highest."""
        ratios = sorted(a / b for a, b in zip(times[top], times[bottom]))
        return f"{statistics.median(ratios):.2f} ({ratios[0]:.2f} to {ratios[-1]:.2f})"

    print(f"medians of {options.rounds} rounds"
          + (f", pinned to processor {options.cpu}" if options.cpu is not None else "")
          + f", vector width {os.environ.get('ZORVANE_VECTORS') or 'the widest'}")
    for count in counts:
        plain = ("plain", count)
        batch = ("zorvane", count)
        batch48 = ("zorvane48", count)
        arithmetic = ("arithmetic", count)
        print(f"{count} patterns: plain_run {median[plain] * 1000:.0f} ms, zorvane --batch "
              f"{median[batch] * 1000:.0f} ms, zorvane48 --batch {median[batch48] * 1000:.0f} ms, "
              f"arithmetic {median[arithmetic] * 1000:.0f} ms, "
              f"arithmetic48 {median[('arithmetic48', count)] * 1000:.0f} ms")
        print(f"  zorvane --batch / plain_run               {ratio(batch, plain)}  (goal <= 0.25)")
        print(f"  zorvane48 --batch / plain_run             {ratio(batch48, plain)}")
        print(f"  zorvane48 / zorvane                       {ratio(batch48, batch)}  (goal <= 1.3)")
        print(f"  the arithmetic alone / plain_run          {ratio(arithmetic, plain)}")
        print(f"  the arithmetic48 alone / arithmetic       "
              f"{ratio(('arithmetic48', count), arithmetic)}")
        if options.soft:
            print(f"  Extended zorvane / plain_run              {ratio(('soft', count), plain)}")
            print(f"  Extended zorvane / zorvane                {ratio(('soft', count), batch)}"
                  f"  (goal <= 1.3)")
        display = (median[batch] - median[arithmetic]) / median[plain]
        print(f"  the display (batch - arithmetic) / plain_run {display:.2f}")
        if options.window:
            window = median[("window run", count)] - median[("window stop", count)]
            headless = median[("headless run", count)] - median[("headless stop", count)]
            print(f"  a Run in the window / headless            {window / headless:.2f}  "
                  f"(goal <= 1.1; {window * 1000:.0f} and {headless * 1000:.0f} ms)")
    start = median[("start", 0)] - median[("true", 0)]
    print(f"headless start to the menu and STOP, above starting 'true': "
          f"{start * 1000:.2f} ms  (goal <= 2)")


if __name__ == "__main__":
    main()
