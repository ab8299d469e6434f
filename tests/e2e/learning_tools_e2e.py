#!/usr/bin/env python3
"""What the network learned, in the real program: --summary against the Run's grid files
decoded here, --batch --summary, --report's page, --sweep's rows against --batch --summary
of the same settings, --sweep-plan, --sweep-png, and --record's FILE.args with --replay.

usage: learning_tools_e2e.py PROGRAM
"""
import base64
import os
import re
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(HERE, "..", "..", "examples")
program = os.path.abspath(sys.argv[1])
name = os.path.basename(program)
failures = []


def check(condition, text):
    if not condition:
        failures.append(text)


def run(args, cwd, stdin=b""):
    done = subprocess.run([program] + args, cwd=cwd, input=stdin, capture_output=True, timeout=300)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def example_folder(example):
    folder = tempfile.mkdtemp(prefix="zorvane-learning-")
    for file in ("anninn1.dat", "anntest1.dat"):
        shutil.copy(os.path.join(EXAMPLES, example, file), folder)
    return folder


def example_args(example):
    path = os.path.join(EXAMPLES, example, "ARGS")
    return open(path).read().split() if os.path.exists(path) else []


def grids(path):
    """The patterns of a grid file the Run wrote: 8 CR LF lines of 8 cells each."""
    lines = open(path, "rb").read().split(b"\r\n")[:-1]
    return [b"".join(lines[i:i + 8]) for i in range(0, len(lines), 8)]


def decoded_summary(folder):
    """Classes and test_in_class from the four grid files, by this script's own rules."""
    def outcome(hidden, output):
        return [(o.find(b"1") + 1, h.count(b"1")) for h, o in zip(hidden, output)]
    training = outcome(grids(os.path.join(folder, "annhid1.dat")), grids(os.path.join(folder, "annout1.dat")))
    test = outcome(grids(os.path.join(folder, "annhid2.dat")), grids(os.path.join(folder, "annout2.dat")))
    classes = len({unit for unit, _ in training if unit})
    in_class = [i < len(training) and unit and unit == training[i][0] for i, (unit, _) in enumerate(test)]
    return training, test, classes, in_class


def totals_line(n_classes, n_training, n_in, n_test):
    def counted(n, one, many):
        return f"{n} {one if n == 1 else many}"
    where = "its" if n_test == 1 else "their"
    return (f"{counted(n_classes, 'class', 'classes')} for {counted(n_training, 'pattern', 'patterns')}; "
            f"{n_in} of {counted(n_test, 'test pattern', 'test patterns')} in {where} training pattern's class")


def table_rows(text, header):
    lines = text.splitlines()
    start = lines.index(header) + 1
    rows = []
    for line in lines[start:]:
        if not line.strip():
            break
        rows.append(line.split())
    return rows


# --batch --summary: example, extra settings. The summary's numbers against the files.
SUMMARY_CASES = [
    ("letters", []),
    ("default", []),
    ("letters-wide-window", []),
    ("letters", ["--set", "patternCount=8"]),             # the defaults: letters share classes
    ("letters", ["--set", "patternCount=10"]),            # two empty patterns beyond the files
]
for example, extra in SUMMARY_CASES:
    folder = example_folder(example)
    label = f"{example} {' '.join(extra)}"
    code, out, err = run(["--batch", "--summary"] + example_args(example) + extra, folder)
    check(code == 0, f"{label}: --batch --summary exits 0, not {code}: {err}")
    training, test, classes, in_class = decoded_summary(folder)
    check(out.startswith("Son....."), f"{label}: the summary follows STOP's last words: {out[:60]!r}")
    got_training = table_rows(out, "Training pattern  class  hidden units")
    want_training = [[str(i + 1), str(u) if u else "none", str(h)] for i, (u, h) in enumerate(training)]
    check(got_training == want_training, f"{label}: training rows {got_training} != {want_training}")
    got_test = table_rows(out, "Test pattern  class  hidden units  training class  in class")
    want_test = [[str(i + 1), str(u) if u else "none", str(h),
                  (str(training[i][0]) if training[i][0] else "none") if i < len(training) else "-",
                  "yes" if in_class[i] else "no"] for i, (u, h) in enumerate(test)]
    check(got_test == want_test, f"{label}: test rows {got_test} != {want_test}")
    totals = totals_line(classes, len(training), sum(in_class), len(test))
    check(out.rstrip().endswith(totals), f"{label}: totals {out.rstrip().splitlines()[-1]!r} != {totals!r}")
    # --summary alone reads the same files to the same table.
    code, alone, _ = run(["--summary"], folder)
    check(code == 0 and out.endswith(alone) and alone.startswith("Training"), f"{label}: --summary alone")
    shutil.rmtree(folder)

# The letters with their options: every letter its own class, every copy in it.
folder = example_folder("letters")
code, out, _ = run(["--batch", "--summary"] + example_args("letters"), folder)
check("8 classes for 8 patterns; 8 of 8 test patterns in their training pattern's class" in out,
      f"the letters' totals: {out.splitlines()[-1:]}")

# --report: a page with every picture inlined, written whole.
code, _, err = run(["--report", "run.html"] + example_args("letters"), folder)
page = open(os.path.join(folder, "run.html")).read() if code == 0 else ""
check(code == 0, f"--report exits 0, not {code}: {err}")
sources = re.findall(r'src="([^"]*)"', page)
check(len(sources) == 16 * 3 + 64, f"--report: {len(sources)} pictures, not 112")
palette = None
for source in sources:
    png = base64.b64decode(source[len("data:image/png;base64,"):]) if source.startswith("data:image/png;base64,") else b""
    check(png[:8] == b"\x89PNG\r\n\x1a\n", f"--report: a picture that is not an inlined PNG: {source[:40]}")
    at = png.find(b"PLTE")
    if at >= 0:
        length = struct.unpack(">I", png[at - 4:at])[0]
        palette = palette or png[at + 4:at + 4 + length]
check(palette is not None and len(palette) == 48 and palette[:6] == bytes([0, 0, 0, 0, 0, 0xAA]),
      "--report: the pictures are in the program's 16 colours")
check(not re.search(r'(href|src)="(?!data:)', page) and "http" not in page.replace("http-equiv", ""),
      "--report: the page refers to nothing outside itself")
check(not [f for f in os.listdir(folder) if "run.html." in f], "--report leaves no temporary file")
check('<meta name="generator" content="zorvane --report">' in page, "--report: the page carries our marker")
check("<td>8 (the Run's files)</td>" in page and "Warning:" not in page,
      "--report with the Run's options: the pattern count from the Run's files and no warning")
legend = re.findall(r'<span class="swatch" style="background: (#[0-9A-F]{6})"></span></td><td>([^<]*)</td>', page)
lightness = [0.299 * int(c[1:3], 16) + 0.587 * int(c[3:5], 16) + 0.114 * int(c[5:7], 16) for c, _ in legend]
check(len(legend) >= 4 and lightness == sorted(set(lightness)) and legend[0][1].startswith("up to ")
      and re.fullmatch(r"\d\.\d{3} to \d\.\d{3}", legend[-1][1]),
      f"--report: a legend of colours each lighter than the one before, with their values: {legend}")
check(len(re.findall(r'<tr class="class"><th colspan="6">Class \d+: 1 pattern</th></tr>', page)) == 8,
      "--report: the letters' training patterns in 8 classes of one")
won = re.search(r"(\d+) of 64 units won a training pattern", page)
check(won is not None and page.count('<figure class="won">') == int(won.group(1)), "--report: the units that won, marked")
code, _, err = run(["--report", os.path.join(folder, "no-such-folder", "run.html")], folder)
check(code == 1 and "cannot be written" in err, f"--report to a missing folder: {code} {err}")

# Made without the Run's options, and after its pattern files changed: warnings at the top,
# the count still the Run's.
with open(os.path.join(folder, "anntest1.dat"), "rb") as f:
    first_test = f.read()[:80]
with open(os.path.join(folder, "anntest1.dat"), "wb") as f:
    f.write(first_test)
later = os.stat(os.path.join(folder, "annhid1.dat")).st_mtime + 60
os.utime(os.path.join(folder, "anninn1.dat"), (later, later))
os.chmod(os.path.join(folder, "run.html"), 0o600)
code, _, err = run(["--report", "run.html"], folder)
page = open(os.path.join(folder, "run.html")).read()
warnings = re.findall(r"<p><b>Warning:</b> ([^<]*)</p>", page)
check(code == 0 and page.index("Warning:") < page.index("<h2>Parameters"), f"--report: the warnings come first: {code} {err}")
for wanted in ["say Number of Input patterns 2, but the Run's files hold 8 patterns",
               "anninn1.dat was changed at ", "after the Run wrote annhid1.dat at ",
               "anntest1.dat holds 1 pattern, fewer than the 8 the Run read"]:
    check(any(wanted in w for w in warnings), f"--report: no warning holds {wanted!r}: {warnings}")
check(len(warnings) == 4 and "<td>8 (the Run's files)</td>" in page, f"--report: the warnings {warnings}")
check(os.stat(os.path.join(folder, "run.html")).st_mode & 0o777 == 0o600, "--report keeps the page's mode")

# A full disk is a failure, named.
if os.path.exists("/dev/full"):
    # The summary's standard output fails as it is written; a report is refused a device
    # before anything is written.
    for args, said in ((["--summary"], b"cannot be written (no space left on the disk)"),
                       (["--report", "/dev/full"], b"/dev/full: not written: it is a device")):
        with open("/dev/full", "wb") as full:
            done = subprocess.run([program] + args, cwd=folder, stdout=full, stderr=subprocess.PIPE, timeout=60)
        check(done.returncode == 1 and said in done.stderr,
              f"{args} into /dev/full: exit {done.returncode}, {done.stderr!r}")
shutil.rmtree(folder)


def large_run(folder, count):
    """The files of a Run of COUNT patterns, made here: each pattern's class one of 40 units."""
    def grids(cells_of):
        def grid(on):
            return b"".join(bytes(49 if r * 8 + c in on else 48 for c in range(8)) + b"\r\n" for r in range(8))
        return b"".join(grid(cells_of(i)) for i in range(count))
    files = {"anninn1.dat": lambda i: {i % 64, (i // 64) % 64, 63 - i % 17},
             "annhid1.dat": lambda i: {i % 23, 30 + i % 11},
             "annout1.dat": lambda i: {i % 40},
             "anntest1.dat": lambda i: {i % 64, (i // 64) % 64},
             "annhid2.dat": lambda i: {i % 23},
             "annout2.dat": lambda i: {i % 40 if i % 3 else 41}}
    for name, cells in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(grids(cells))
    with open(os.path.join(folder, "anntr1.wei"), "wb") as f:
        f.write(b"Last weights\r\n" + b"".join(b"0.%03d " % (i % 997) for i in range(4096)))


# A large Run: the first 256 patterns of each set drawn, the totals of all, a small page.
folder = tempfile.mkdtemp(prefix="zorvane-learning-")
large_run(folder, 32767)
code, _, err = run(["--report", "run.html", "--set", "patternCount=32767"], folder)
size = os.path.getsize(os.path.join(folder, "run.html")) if code == 0 else 0
page = open(os.path.join(folder, "run.html")).read() if code == 0 else ""
check(code == 0 and 0 < size < 5 * 1024 * 1024, f"--report of 32767 patterns: exit {code}, {size} bytes {err}")
check(page.count('src="data:') == 2 * 3 * 256 + 64, f"--report of 32767 patterns: {page.count('src=')} pictures")
check("The first 256 of the 32767 training patterns are drawn" in page and
      "The first 256 of the 32767 test patterns are drawn" in page and "Warning:" not in page,
      "--report of 32767 patterns says what it draws")
check(totals_line(40, 32767, 32767 - 10923, 32767) in page, "--report of 32767 patterns: the totals of all")
sizes = [int(n) for n in re.findall(r"Class \d+: (\d+) patterns", page)]
check(sum(sizes) == 2 * 32767, f"--report of 32767 patterns: each class counts all: {sum(sizes)}")
print(f"{name}: the report of a 32767-pattern Run is {size} bytes")
shutil.rmtree(folder)

# Without a Run's files there is nothing to summarise.
empty = tempfile.mkdtemp(prefix="zorvane-learning-")
for args in (["--summary"], ["--report", "x.html"]):
    code, out, err = run(args, empty)
    check(code == 1 and "annhid1.dat" in err and out == "", f"{args} without a Run: {code} {err!r}")
check(os.listdir(empty) == [], "a refused --report writes nothing")

# --sweep: a grid of two names, two Runs at a time; each row as --batch --summary has it.
folder = example_folder("letters")
base = ["--set", "patternCount=8", "--set", "net2Epochs=5"]
# Under qemu-user a sweep's fork and exec of the emulated program can hang in the
# emulator itself, so there the sweep's Runs are left to the native builds.
sweeps_run = os.environ.get("ZORVANE_EMULATED") != "1"
if not sweeps_run:
    print(f"{name}: under the emulator the sweep's Runs are not checked (the native builds check them)")
if sweeps_run:
    code, out, err = run(base + ["--sweep", "learningRate=0.005:0.015:0.005", "--sweep", "neighbourY=2:3:1",
                                 "--jobs", "2", "--sweep-png", "heat.png"], folder)
    check(code == 0, f"--sweep exits 0, not {code}: {err}")
    rows = [line.split(",") for line in out.splitlines()]
    check(rows[:1] == [["learningRate", "neighbourY", "classes", "test_in_class", "exit"]], f"--sweep header {rows[:1]}")
    check([r[:2] for r in rows[1:]] == [[lr, ny] for lr in ("0.005", "0.010", "0.015") for ny in ("2", "3")],
          f"--sweep: the grid's settings, the first name slowest: {[r[:2] for r in rows[1:]]}")
    for row in rows[1:3]:
        single = example_folder("letters")
        _, summary, _ = run(["--batch", "--summary"] + base +
                            ["--set", f"learningRate={row[0]}", "--set", f"neighbourY={row[1]}"], single)
        match = re.search(r"^(\d+) class(?:es)? for \d+ patterns?; (\d+) of", summary, re.M)
        check(match is not None and [match.group(1), match.group(2), "0"] == row[2:],
              f"--sweep row {row} against --batch --summary: {summary.splitlines()[-1:]}")
        shutil.rmtree(single)
    check(sorted(os.listdir(folder)) == ["anninn1.dat", "anntest1.dat", "heat.png"],
          f"--sweep leaves the folder as it was: {os.listdir(folder)}")
    heat = open(os.path.join(folder, "heat.png"), "rb").read()
    check(heat[:8] == b"\x89PNG\r\n\x1a\n" and heat[24:26] == bytes([4, 3]), "--sweep-png: a 16-colour palette PNG")

    # A Run that fails is a row with its exit code and no counts.
    code, out, err = run(["--sweep", "patternCount=0:1:1", "--jobs", "1"], folder)
    check(out.splitlines()[1:2] == ["0,,,1"] and code == 0, f"--sweep with a refused Run: {out!r}")
    check("patternCount=0 ended with exit code 1" in err, f"--sweep names the failed Run: {err!r}")

# --sweep-plan -: one command line per Run, which a shell gives back as the Run's words,
# the program named by its absolute path.
code, out, _ = run(base + ["--sweep", "maxRandom=0.5:0.9:0.2", "--sweep-plan", "-"], folder)
lines = out.splitlines()
check(code == 0 and len(lines) == 3, f"--sweep-plan: {lines}")
words = shlex.split(lines[0]) if lines else [""]
# Under the emulator the program is started by a launcher, and the plan names the file run.
check(words[0] == os.path.realpath(program) or
      (not sweeps_run and os.path.isabs(words[0]) and os.path.basename(words[0]) == name),
      f"--sweep-plan names the program by its absolute path: {words[0]}")
check(words[1:] == ["--batch"] + base + ["--set", "maxRandom=0.5", "--summary"],
      f"--sweep-plan's first line: {lines[:1]}")

# Refused sweeps: exit 2 and the reason.
SWEEP_REFUSALS = [
    (["--sweep", "learningRate=0.1:0.2:0"], "STEP must not be 0"),
    (["--sweep", "learningRate=0.2:0.1:0.05"], "STEP must lead from FROM to TO"),
    (["--sweep", "net1Cycles=10:20:2.5"], "is not an integer"),
    (["--sweep", "colour=1:2:1"], "unknown parameter"),
    (["--sweep", "learningRate=0.1:0.2"], "needs NAME=FROM:TO:STEP"),
    (["--sweep", "net1Cycles=1:2:1", "--sweep", "net1Cycles=1:2:1"], "swept twice"),
    (["--sweep", "net1Cycles=1:2:1", "--sweep-png", "x.png"], "exactly two swept names"),
    (["--jobs", "2"], "--jobs applies only to --sweep"),
    (["--sweep", "net1Cycles=1:2:1", "--batch"], "--batch applies only to the Run"),
]
for args, reason in SWEEP_REFUSALS:
    code, out, err = run(args, folder)
    check(code == 2 and reason in err and out == "", f"{args}: exit {code}, {err.splitlines()[:1]}")
shutil.rmtree(folder)

# --record writes FILE.args; --replay in a fresh copy gives the same files; a replay
# without FILE.args says so.
recorded = example_folder("letters")
keys = b"PP\r    \r\x1b"
code, _, _ = run(["--headless", "--record", "keys", "--set", "patternCount=8", "--set=net2Epochs=5", "--", "/H"],
                 recorded, keys)
args_text = open(os.path.join(recorded, "keys.args")).read()
check(args_text == "--set=patternCount=8\n--set=net2Epochs=5\n--\n/H\n", f"keys.args: {args_text!r}")
replayed = example_folder("letters")
shutil.copy(os.path.join(recorded, "keys"), replayed)
shutil.copy(os.path.join(recorded, "keys.args"), replayed)
code_replayed, _, err = run(["--replay", "keys"], replayed)
check(code_replayed == code, f"--replay ends as the session did: {code_replayed} != {code} {err}")
for file in ("annhid1.dat", "annout1.dat", "annout2.dat", "anntr2.wei"):
    same = open(os.path.join(recorded, file), "rb").read() == open(os.path.join(replayed, file), "rb").read()
    check(same, f"--replay: {file} differs from the recorded session's")
os.remove(os.path.join(replayed, "keys.args"))
_, _, err = run(["--replay", "keys"], replayed)
check("keys.args is missing" in err, f"--replay without keys.args says so: {err!r}")
code, _, err = run(["--replay", "no-keys"], replayed)
check(code == 1 and "no-keys" in err, f"--replay of a missing recording: {code} {err!r}")
# A recording passed around may hold only what --record writes: any other line of
# FILE.args is refused with its number before anything runs; a folder is no recording.
with open(os.path.join(replayed, "keys"), "wb") as f:
    f.write(b"S\x1b")
for line in ["--gif=made.gif", "--fix-line-ends", "--report=made.html", "--export=made.dat",
             "--output=made.dat", "--workspace=made", "--edit-patterns=made/notes.txt", "-o"]:
    with open(os.path.join(replayed, "keys.args"), "w") as f:
        f.write("--set=patternCount=8\n" + line + "\n")
    before = sorted(os.listdir(replayed))
    code, out, err = run(["--replay", "keys"], replayed)
    check(code == 1 and f"keys.args, line 2: '{line}' is not an option that --record writes" in err
          and out == "" and sorted(os.listdir(replayed)) == before, f"--replay of {line}: exit {code}, {err!r}")
os.mkdir(os.path.join(replayed, "folder"))
code, _, err = run(["--replay", "folder"], replayed)
check(code == 1 and "folder: not a plain file (a folder)" in err, f"--replay of a folder: {code} {err!r}")
shutil.rmtree(recorded)
shutil.rmtree(replayed)

for failure in failures:
    print("FAIL:", failure)
print(f"{name}: {'all learning tool checks passed' if not failures else f'{len(failures)} failures'}")
sys.exit(1 if failures else 0)
