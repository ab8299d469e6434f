#!/usr/bin/env python3
"""--sweep stopped from outside, by a real process: SIGINT, SIGTERM and SIGHUP keep the CSV's
header and finished rows, end the Runs under way and remove their folders; the folders of
a sweep killed by SIGKILL go with the next sweep; standard output or $TMPDIR full is one
message and exit 1, and a plan on a full disk leaves nothing of itself.

usage: sweep_e2e.py PROGRAM
"""
import os
import shutil
import signal
import subprocess
import tempfile
import time

from sweep_support import BASE, check, finish, letters_folder, name, program

# Two fast Runs, then two slow ones (seconds each): two finish, two are under way.
GROWING = BASE + ["--sweep", "net1Cycles=100:30100:30000", "--sweep", "neighbourY=2:3:1", "--jobs", "2"]


def runs_with(tmpdir):
    """The pids of the processes whose environment names this test's $TMPDIR."""
    mark = ("TMPDIR=" + tmpdir).encode() + b"\0"
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as environ:
                if mark in environ.read():
                    pids.append(int(entry))
        except OSError:
            pass
    return pids


def sweep_folders(tmpdir):
    return sorted(f for f in os.listdir(tmpdir) if f.startswith("zorvane-sweep-"))


def wait_for(condition, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.02)
    return False


def start_sweep(folder, tmpdir, out):
    return subprocess.Popen([program] + GROWING, cwd=folder, stdout=out, stderr=subprocess.PIPE,
                            stdin=subprocess.DEVNULL, env=dict(os.environ, TMPDIR=tmpdir))


def rows_of(path):
    return open(path).read().splitlines()


# Each signal: two rows written as their Runs finished, the two under way ended.
for number, code in ((signal.SIGINT, 130), (signal.SIGTERM, 143), (signal.SIGHUP, 129)):
    folder = letters_folder()
    tmpdir = tempfile.mkdtemp(prefix="zorvane-sweep-tmp-")
    csv = os.path.join(folder, "runs.csv")
    with open(csv, "w") as out:
        sweep = start_sweep(folder, tmpdir, out)
        written = wait_for(lambda: len(rows_of(csv)) >= 3, 60)
        check(written, f"{number.name}: the first two rows written as their Runs finished: {rows_of(csv)}")
        check(wait_for(lambda: len(sweep_folders(tmpdir)) == 2, 10),
              f"{number.name}: two Runs under way: {sweep_folders(tmpdir)}")
        sweep.send_signal(number)
        _, err = sweep.communicate(timeout=60)
    rows = rows_of(csv)
    check(sweep.returncode == code, f"{number.name}: exit {sweep.returncode}, not {code}")
    check(rows[:1] == ["net1Cycles,neighbourY,classes,test_in_class,exit"] and
          [r.split(",")[:2] for r in rows[1:]] == [["100", "2"], ["100", "3"]] and
          all(r.endswith(",0") for r in rows[1:]),
          f"{number.name}: the header and the finished rows in order: {rows}")
    check("interrupted after 2 of 4 Runs" in err.decode(), f"{number.name}: {err.decode()!r}")
    check(sweep_folders(tmpdir) == [], f"{number.name}: folders left: {sweep_folders(tmpdir)}")
    check(runs_with(tmpdir) == [], f"{number.name}: Runs left going: {runs_with(tmpdir)}")
    shutil.rmtree(folder)
    shutil.rmtree(tmpdir)

# Started ignoring SIGHUP (nohup), the sweep goes on through it to its end.
folder = letters_folder()
tmpdir = tempfile.mkdtemp(prefix="zorvane-sweep-tmp-")
sweep = subprocess.Popen([program] + GROWING, cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         stdin=subprocess.DEVNULL, env=dict(os.environ, TMPDIR=tmpdir),
                         preexec_fn=lambda: signal.signal(signal.SIGHUP, signal.SIG_IGN))
wait_for(lambda: len(sweep_folders(tmpdir)) == 2, 30)
sweep.send_signal(signal.SIGHUP)
out, err = sweep.communicate(timeout=120)
check(sweep.returncode == 0 and len(out.splitlines()) == 5, f"nohup: SIGHUP stopped the sweep: {err!r}")
shutil.rmtree(folder)
shutil.rmtree(tmpdir)

# SIGKILL leaves the folders; the next sweep removes those of a dead sweep of this user, and
# keeps those of a living process and of another user.
folder = letters_folder()
tmpdir = tempfile.mkdtemp(prefix="zorvane-sweep-tmp-")
with open(os.devnull, "w") as out:
    sweep = start_sweep(folder, tmpdir, out)
    wait_for(lambda: len(sweep_folders(tmpdir)) == 2, 30)
    sweep.kill()
    sweep.communicate(timeout=30)
left = sweep_folders(tmpdir)
check(len(left) == 2 and all(f.startswith(f"zorvane-sweep-{sweep.pid}-") for f in left),
      f"SIGKILL: the sweep's folders, named with its pid: {left}")
for pid in runs_with(tmpdir):  # the orphaned Runs of the killed sweep
    os.kill(pid, signal.SIGKILL)
living = os.path.join(tmpdir, f"zorvane-sweep-{os.getpid()}-keep")
os.mkdir(living)
others = []
if os.geteuid() == 0:
    others.append(os.path.join(tmpdir, f"zorvane-sweep-{sweep.pid}-other"))
    os.mkdir(others[0])
    os.chown(others[0], 65534, 65534)
done = subprocess.run([program] + BASE + ["--sweep", "net1Cycles=100:100:1"], cwd=folder, capture_output=True,
                      env=dict(os.environ, TMPDIR=tmpdir), timeout=60)
check(done.returncode == 0, f"the sweep after SIGKILL: {done.returncode} {done.stderr!r}")
check(sweep_folders(tmpdir) == sorted(os.path.basename(f) for f in [living] + others),
      f"after SIGKILL, the next sweep removes the dead sweep's folders only: {sweep_folders(tmpdir)}")
shutil.rmtree(tmpdir)

# A full standard output: one message, exit 1, no Run made.
for args in (["--sweep", "net1Cycles=100:200:100"], ["--sweep", "net1Cycles=100:200:100", "--sweep-plan", "-"]):
    with open("/dev/full", "w") as full:
        done = subprocess.run([program] + args, cwd=folder, stdout=full, stderr=subprocess.PIPE, timeout=60)
    lines = done.stderr.decode().splitlines()
    check(done.returncode == 1 and len(lines) == 1 and "standard output cannot be written" in lines[0],
          f"{args} > /dev/full: {done.returncode} {lines}")

# A full $TMPDIR (a small tmpfs, where this machine lets the test mount one): one message,
# exit 1, no rows of failed Runs.
small = tempfile.mkdtemp(prefix="zorvane-sweep-full-")
if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", small], capture_output=True).returncode != 0:
    print(f"{name}: a full $TMPDIR is not checked: no tmpfs can be mounted here (not root?)")
else:
    try:
        done = subprocess.run([program] + BASE + ["--sweep", "learningRate=0.005:0.015:0.005", "--jobs", "2"],
                              cwd=folder, capture_output=True, env=dict(os.environ, TMPDIR=small), timeout=60)
        lines = done.stderr.decode().splitlines()
        check(done.returncode == 1 and len(lines) == 1 and
              ("cannot write its files" in lines[0] or "cannot be copied" in lines[0]),
              f"a full $TMPDIR: {done.returncode} {lines}")
        check(done.stdout.decode().splitlines() == ["learningRate,classes,test_in_class,exit"],
              f"a full $TMPDIR: no rows of failed Runs: {done.stdout!r}")
        check(sweep_folders(small) == [], f"a full $TMPDIR: folders left {sweep_folders(small)}")
        # A plan on a full disk: one message, exit 1, nothing of it left.
        filler = os.open(os.path.join(small, "filler"), os.O_WRONLY | os.O_CREAT)
        try:
            while os.write(filler, b"\0" * 1024) > 0:
                pass
        except OSError:
            pass
        os.close(filler)
        plan = os.path.join(small, "plan")
        done = subprocess.run([program] + BASE + ["--sweep", "learningRate=0.005:0.015:0.005", "--sweep-plan", plan],
                              cwd=folder, capture_output=True, timeout=60)
        lines = done.stderr.decode().splitlines()
        check(done.returncode == 1 and len(lines) == 1 and "No space left" in lines[0] and
              sorted(os.listdir(small)) == ["filler"], f"a plan on a full disk: {lines} {os.listdir(small)}")
    finally:
        subprocess.run(["umount", small])
os.rmdir(small)
shutil.rmtree(folder)

finish()
