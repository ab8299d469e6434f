#!/usr/bin/env python3
"""Fault table: whole Runs of the real program, headless, each row in a scratch directory,
with a fault put in its way (a missing or malformed file, a name taken by a folder or by a
full disk, a parameter at its limit, a number typed beyond its range).

usage: fault_table.py PROGRAM [--long] [--timeout-scale N] [--list] [--only NAME]...

  PROGRAM            the zorvane or zorvane48 binary
  --long             run the rows that take minutes (32767 patterns, 32767 cycles) instead
                     of the quick ones
  --timeout-scale N  multiply every row's timeout by N (sanitizer builds are slower)
  --list             print every row with what it expects, run nothing
  --only NAME        run only the rows whose name contains NAME (may be repeated)

Every row states what it expects and checks it: the exit code, the exact report line, no
crash (no signal, no exit code above 127 but the real arithmetic's 200 and 205, no
sanitizer report), no hang (a timeout per row), and the state of every output file:
absent when the Run never reached it, else equal to the file of a clean Run with the same
inputs, or to exactly its first lines when the Run stopped while writing it. Rows that
complete are compared with a clean Run whose inputs mean the same (a file of random bytes
against the patterns it reads as, a short weight dump against one padded with zeros, ...),
so the table shows what each fault does to the numbers as well as that the program
survives it.
"""
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
EXAMPLES = HERE.parent.parent / "examples"
FIXTURES = HERE / "faults"
sys.path.insert(0, str(HERE))
import check_run_files as rules  # noqa: E402  (the format rules of the Run's files)

# In the order a Run creates them.
OUTPUTS = ["anntr1.rap", "annhid1.dat", "anntr1.wei", "annout1.rap", "annout1.dat",
           "anntr2.wei", "anntr2.rap", "annhid2.dat", "annout2.dat"]
NETWORK1_FILES = OUTPUTS[:3]
TRAINING_FILES = OUTPUTS[:6]  # everything written before the test pass
CRLF = b"\r\n"

# Keys as the menu reads them: P is the Down key's scan code, the menu starts on Help.
MAKE = b"P\r"
RUN = b"PP\r"
STOP = b"PPPP\r"
WAITS = b"   "  # a Run's three key waits: first pattern, after the epochs, first test pattern

GOODBYE = "Son........................................"
SANITIZER_SIGNS = ("Sanitizer", "runtime error:")  # ours is "Runtime error N at"

PROGRAM = None
PROGRAM_NAME = ""
TIMEOUT_SCALE = 1.0
SCRATCH = None


class RowFailed(Exception):
    pass


# --- running the program ---------------------------------------------------------------

class Outcome:
    def __init__(self, directory, code, console, seconds):
        self.directory = directory
        self.code = code
        self.console = console
        self.seconds = seconds

    def lines(self):
        return [line.replace("\a", "").rstrip("\r") for line in self.console.splitlines()]


def console_tail(text):
    return " | ".join(text.replace("\a", "").strip().splitlines()[-3:])


def run_program(directory, args, keys=b"", timeout=60, midrun=None, size_limit=None):
    """Runs the program in directory with keys on standard input.

    midrun = (trigger, action, later_keys): the keys are sent, then the run is watched
    until the file trigger exists; action(directory) runs while the program waits at a
    key, then later_keys are sent and the input ends.
    size_limit: no file may grow beyond this many bytes; a write past it fails as on a
    full disk (the signal that would end the process instead is ignored)."""
    timeout *= TIMEOUT_SCALE
    start = time.monotonic()
    # The console goes to a file beside the directory: a pipe nobody reads while the row
    # waits for its trigger could fill up and stop the program.
    console_path = directory.with_suffix(".console")
    console_file = open(console_path, "wb")

    def limit_file_size():
        resource.setrlimit(resource.RLIMIT_FSIZE, (size_limit, size_limit))
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)

    process = subprocess.Popen([PROGRAM] + args, cwd=directory, stdin=subprocess.PIPE,
                               stdout=console_file, stderr=subprocess.STDOUT,
                               preexec_fn=limit_file_size if size_limit else None)

    def send(data):
        try:
            process.stdin.write(data)
            process.stdin.flush()
        except BrokenPipeError:  # it has stopped already; its exit code tells the rest
            pass

    try:
        if midrun is None:
            process.communicate(keys, timeout=timeout)
        else:
            trigger, action, later_keys = midrun
            send(keys)
            while not (directory / trigger).exists():
                if process.poll() is not None:
                    raise RowFailed(f"stopped with {process.returncode} before {trigger} was "
                                    f"made: {console_tail(console_path.read_text('latin-1'))}")
                if time.monotonic() - start > timeout:
                    raise subprocess.TimeoutExpired(PROGRAM, timeout)
                time.sleep(0.02)
            action(directory)
            send(later_keys)
            process.communicate(timeout=max(1, timeout - (time.monotonic() - start)))
    except subprocess.TimeoutExpired:
        process.kill()
        process.communicate()
        raise RowFailed(f"no end after {timeout:.0f} s (hangs?)")
    finally:
        console_file.close()
    seconds = time.monotonic() - start
    text = console_path.read_text("latin-1")
    code = process.returncode
    if code < 0:
        raise RowFailed(f"killed by signal {-code}: {console_tail(text)}")
    # Above 127 only the real arithmetic's errors are ours (no signal number is that high).
    if code >= 128 and code not in (200, 205):
        raise RowFailed(f"exit code {code} (a crash?): {console_tail(text)}")
    for sign in SANITIZER_SIGNS:
        if sign in text:
            raise RowFailed(f"sanitizer report: {console_tail(text)}")
    return Outcome(directory, code, text, seconds)


def default_inputs():
    return {name: (EXAMPLES / "default" / name).read_bytes()
            for name in ("anninn1.dat", "anntest1.dat")}


def fresh_directory(label, inputs):
    directory = Path(tempfile.mkdtemp(prefix=label + "-", dir=SCRATCH))
    for name, data in inputs.items():
        if data is not None:
            (directory / name).write_bytes(data)
    return directory


_references = {}


def reference(sets=(), inputs=None):
    """A clean batch Run with these parameters and inputs (the example set when none)."""
    inputs = inputs or default_inputs()
    key = (tuple(sets), tuple(sorted(inputs.items())))
    if key not in _references:
        directory = fresh_directory("reference", inputs)
        args = ["--batch"] + [a for s in sets for a in ("--set", s)]
        outcome = run_program(directory, args, timeout=600)
        if outcome.code != 0:
            raise RowFailed(f"the clean Run {' '.join(args)} gave exit code {outcome.code}: "
                            f"{console_tail(outcome.console)}")
        _references[key] = directory
    return _references[key]


# --- what the files hold ---------------------------------------------------------------

def first_lines(data, count):
    """The first count CR LF lines of data, line ends included."""
    end = 0
    for _ in range(count):
        found = data.find(CRLF, end)
        if found < 0:
            return data
        end = found + 2
    return data[:end]


def describe_difference(expected, actual):
    for number, (e, a) in enumerate(zip(expected.split(CRLF), actual.split(CRLF)), 1):
        if e != a:
            return f"line {number}: expected {e[:60]!r}, got {a[:60]!r}"
    return f"{len(expected)} bytes expected, {len(actual)} found"


class Expect:
    """What one output file must hold after a row."""

    def __init__(self, kind, value=None):
        self.kind, self.value = kind, value

    def check(self, name, directory, ref):
        path = directory / name
        if self.kind == "absent":
            if os.path.lexists(path):
                return f"{name} exists, but the Run should not have reached it"
            return None
        if self.kind == "taken":  # still the folder or link that the row put there
            if self.value == "folder" and not (path.is_dir() and not path.is_symlink()):
                return f"{name} is no longer the folder the row put there"
            if self.value == "link" and not path.is_symlink():
                return f"{name} is no longer the link the row put there"
            return None
        if path.is_symlink() or not path.is_file():
            return f"{name} is missing or not a plain file"
        actual = path.read_bytes()
        if self.kind == "empty":
            expected = b""
        elif self.kind == "bytes":
            expected = self.value
        elif self.kind == "full":
            expected = ((self.value or ref) / name).read_bytes()
        elif self.kind == "lines":
            expected = first_lines((ref / name).read_bytes(), self.value)
        elif self.kind == "head":
            expected = (ref / name).read_bytes()[:self.value]
        else:
            raise ValueError(self.kind)
        if actual != expected:
            return f"{name} ({self.kind}): {describe_difference(expected, actual)}"
        return None


class AnyContent(Expect):
    def __init__(self):
        super().__init__("any")

    def check(self, name, directory, ref):
        return None


ANY = AnyContent()
ABSENT = Expect("absent")
EMPTY = Expect("empty")
FULL = Expect("full")


def lines(count):
    return Expect("lines", count)


def head(count):
    return Expect("head", count)


def like(directory):
    return Expect("full", directory)


def holds(data):
    return Expect("bytes", data)


def taken(what):
    return Expect("taken", what)


def everything(expect):
    return {name: expect for name in OUTPUTS}


def prefix_problems(directory, ref, files):
    """A stopped Run keeps exactly what it wrote: every output file it left is a prefix of
    the clean Run's (those the row itself put there aside)."""
    found = []
    for name in OUTPUTS:
        path = directory / name
        if files[name].kind in ("bytes", "any", "taken"):
            continue
        if path.is_file() and not path.is_symlink() and (ref / name).is_file():
            if not (ref / name).read_bytes().startswith(path.read_bytes()):
                found.append(f"{name} is not a prefix of the clean Run's {name}")
    return found


def number_problems(directory, count, epochs=True):
    """Every file of a completed Run in its format, every number a number."""
    rules.problems.clear()

    def read(name):
        return (directory / name).read_bytes()

    of_epochs = ("annout1.dat", "annout1.rap") if epochs else ()
    for name in ("annhid1.dat", "annhid2.dat", "annout2.dat") + of_epochs[:1]:
        rules.grids(name, read(name), count)
    for name in ("anntr1.rap", "anntr2.rap") + of_epochs[1:]:
        rules.reports(name, read(name), count)
    for name in ("anntr1.wei", "anntr2.wei"):
        rules.weights(name, read(name))
    for name in OUTPUTS:
        path = directory / name
        if path.is_file() and re.search(rb"nan|inf", path.read_bytes(), re.IGNORECASE):
            rules.problems.append(f"{name} holds a non-number")
    return list(rules.problems)


def weight_values(data):
    """The value texts of a weight dump written by the program."""
    header = b"Last weights\r\n"
    assert data.startswith(header), "not a weight dump"
    return data[len(header):].split(b" ")[:-1]


def dump_of(values):
    return b"Last weights\r\n" + b"".join(v + b" " for v in values)


def cells_set(grid_data):
    """The numbers (from 1) of the units set in each pattern of a grid file."""
    rows = grid_data.split(CRLF)[:-1]
    patterns = []
    for k in range(len(rows) // 8):
        patterns.append([8 * r + c + 1 for r in range(8) for c in range(8)
                         if rows[8 * k + r][c:c + 1] == b"1"])
    return patterns


# --- the pattern reader, as the rules of the grid files give it ------------------------

def patterns_read(data, count):
    """What the program reads from a grid file: the character read takes any byte (the
    mark 26 at the end, without moving), only "1" sets a cell, and after 8 cells the line
    skip moves past the next CR (and an LF right after it), stopping before a byte 26."""
    position = 0
    text = b""
    for _ in range(count * 8):
        row = b""
        for _ in range(8):
            byte = data[position] if position < len(data) else 26
            if position < len(data):
                position += 1
            row += b"1" if byte == ord("1") else b"0"
        while position < len(data) and data[position] != 26:
            position += 1
            if data[position - 1] == 13:
                if position < len(data) and data[position] == 10:
                    position += 1
                break
        text += row + CRLF
    return text


# --- rows ------------------------------------------------------------------------------

class Row:
    """One fault: how the scratch directory is prepared, how the program is run, and what
    must come out of it."""

    def __init__(self, name, expects, code, message=None, files=None, args=("--batch",),
                 keys=b"", inputs=None, setup=None, midrun=None, ref=None, check=None,
                 long=False, timeout=60, size_limit=None, programs=("zorvane", "zorvane48")):
        self.name, self.expects, self.code, self.message = name, expects, code, message
        self.files = everything(ABSENT)
        self.files.update(files or {})
        self.args, self.keys, self.inputs = list(args), keys, inputs
        self.setup, self.midrun, self.ref, self.check = setup, midrun, ref, check
        self.long, self.timeout, self.programs = long, timeout, programs
        self.size_limit = size_limit

    def run(self):
        inputs = default_inputs()
        inputs.update(self.inputs or {})
        directory = fresh_directory(self.name, inputs)
        if self.setup:
            self.setup(directory)
        ref = self.ref() if self.ref else reference()
        outcome = run_program(directory, self.args, self.keys, self.timeout, self.midrun,
                              self.size_limit)
        found = []
        if outcome.code != self.code:
            found.append(f"exit code {outcome.code}, expected {self.code}: "
                         f"{console_tail(outcome.console)}")
        if self.message is not None and self.message not in outcome.lines():
            found.append(f"the console lacks the line {self.message!r}: "
                         f"{console_tail(outcome.console)}")
        reports = outcome.console.count("Runtime error ")
        if reports > (1 if self.code not in (0, 1) else 0):
            found.append(f"{reports} run-time error reports: {console_tail(outcome.console)}")
        for name in OUTPUTS:
            problem = self.files[name].check(name, directory, ref)
            if problem:
                found.append(problem)
        if self.code != 0:
            found += prefix_problems(directory, ref, self.files)
        if self.check:
            found += self.check(directory, ref) or []
        return outcome, found


def remove(name):
    return lambda directory: (directory / name).unlink()


def make_folder(name):
    return lambda directory: (directory / name).mkdir()


def link_to_full_disk(name):
    return lambda directory: (directory / name).symlink_to("/dev/full")


def replace_dump(data):
    """Writes anntr2.wei anew after the epochs wrote it, before the test pass reads it."""
    def action(directory):
        (directory / "anntr2.wei").write_bytes(data(directory) if callable(data) else data)
    return action


def at_test_pass(action, completes=True):
    """A Run whose dump is changed while the program waits at the first test pattern: the
    keys for the first two waits go first, anntr2.rap shows the test pass has begun."""
    return dict(args=["--headless"], keys=RUN + b"  ",
                midrun=("anntr2.rap", action, b" " + (STOP if completes else b"")))


STOPPED_IN_TEST_PASS = {**{name: FULL for name in TRAINING_FILES},
                        "anntr2.rap": lines(68), "annhid2.dat": lines(8), "annout2.dat": EMPTY}


# A Run that completes on a dump of the row's: the training files and Network 1's test
# files are the clean Run's; the answers, where the row's dump changes them, are checked
# against a twin (twin_run).
OWN_DUMP = {**everything(FULL), "anntr2.wei": ANY}
OWN_ANSWERS = {**OWN_DUMP, "annout2.dat": ANY}


def dump_variant(transform):
    """A dump made from the clean Run's anntr2.wei by transform(values, ref)."""
    def data(directory):
        ref = reference()
        return dump_of(transform(weight_values((ref / "anntr2.wei").read_bytes()), ref))
    return data


def test_winners(ref):
    winners = [units[0] for units in cells_set((ref / "annout2.dat").read_bytes()) if units]
    if not winners:
        raise RowFailed("premise: the clean Run's test patterns have no output unit")
    return winners


def shorten(values, ref):
    # Up to the row before the lowest unit that answers a test pattern: from there on
    # every weight is missing, so that unit can no longer win.
    return values[:64 * (min(test_winners(ref)) - 1)]


def pad_with_zeros(values, ref):
    kept = shorten(values, ref)
    return kept + [b"0.000"] * (4096 - len(kept))


def winner_row(transform):
    def apply(values, ref):
        row = test_winners(ref)[0] - 1
        return [transform(v) if 64 * row <= i < 64 * row + 64 else v
                for i, v in enumerate(values)]
    return apply


def twin_run(action, names=("anntr2.rap", "annhid2.dat", "annout2.dat"), differs_from_ref=()):
    """The row must write what a Run with another dump writes (its twin), and, where named,
    something other than the clean Run: proof that the fault changed the numbers."""
    def check(directory, ref):
        twin = fresh_directory("twin", default_inputs())
        how = at_test_pass(action)
        outcome = run_program(twin, how["args"], how["keys"], 60, how["midrun"])
        found = [] if outcome.code == 0 else [f"the twin Run gave exit code {outcome.code}"]
        for name in names:
            problem = like(twin).check(name, directory, ref)
            if problem:
                found.append("against the twin: " + problem)
        for name in differs_from_ref:
            if (directory / name).read_bytes() == (ref / name).read_bytes():
                found.append(f"{name} is the clean Run's: the fault did not reach the answer")
        return found
    return check


def dump_rows():
    random_bytes = (FIXTURES / "random.bin").read_bytes()
    rows = [
        Row("dump-random-bytes",
            "anntr2.wei replaced by random bytes: 106 at the first test pattern; the test "
            "files hold that pattern's trace and hidden grid, annout2.dat is empty",
            106, "Runtime error 106 at reading a number from anntr2.wei (invalid numeric format).",
            files={**STOPPED_IN_TEST_PASS, "anntr2.wei": holds(random_bytes)},
            **at_test_pass(replace_dump(random_bytes), completes=False)),
        Row("dump-removed",
            "anntr2.wei removed before the test pass reads it: 2 at its opening",
            2, "Runtime error 2 at opening anntr2.wei for reading (file not found).",
            files={**STOPPED_IN_TEST_PASS, "anntr2.wei": ABSENT},
            **at_test_pass(remove("anntr2.wei"), completes=False)),
        Row("dump-folder",
            "anntr2.wei turned into a folder before the test pass reads it: 5 at its opening",
            5, "Runtime error 5 at opening anntr2.wei for reading (file access denied).",
            files={**STOPPED_IN_TEST_PASS, "anntr2.wei": taken("folder")},
            **at_test_pass(lambda d: ((d / "anntr2.wei").unlink(), (d / "anntr2.wei").mkdir()),
                           completes=False)),
        Row("dump-short",
            "a dump that ends before the rows of the units that answer the test patterns: the "
            "missing weights are 0.0 (completes), the answers are those of a dump padded with "
            "0.000 and not the clean Run's",
            0, GOODBYE, files=OWN_ANSWERS,
            check=twin_run(replace_dump(dump_variant(pad_with_zeros)),
                           differs_from_ref=("annout2.dat",)),
            **at_test_pass(replace_dump(dump_variant(shorten)))),
        Row("dump-header-only",
            "a dump of its first line alone: every weight 0.0, no unit answers (completes)",
            0, GOODBYE, files=OWN_ANSWERS,
            check=twin_run(replace_dump(dump_of([b"0.000"] * 4096)),
                           differs_from_ref=("annout2.dat",)),
            **at_test_pass(replace_dump(b"Last weights\r\n"))),
        Row("dump-empty-file",
            "an empty dump: the first line's skip meets the end, every weight 0.0 (completes)",
            0, GOODBYE, files=OWN_ANSWERS,
            check=twin_run(replace_dump(dump_of([b"0.000"] * 4096))),
            **at_test_pass(replace_dump(b""))),
        Row("dump-long-leading-zeros",
            "the first answering unit's weights written behind 64 zeros: only the first 64 "
            "characters count, so each reads as 0 (as a dump with 0.000 there), not as written",
            0, GOODBYE, files=OWN_ANSWERS,
            check=twin_run(replace_dump(dump_variant(winner_row(lambda v: b"0.000"))),
                           differs_from_ref=("annout2.dat",)),
            **at_test_pass(replace_dump(dump_variant(winner_row(lambda v: b"0" * 64 + v))))),
        Row("dump-long-trailing-junk",
            "every weight padded with zeros to 64 characters and followed by letters: the "
            "junk beyond the 64th character is passed over, the Run is the clean one",
            0, GOODBYE, files=OWN_DUMP,
            **at_test_pass(replace_dump(dump_variant(
                lambda values, ref: [v.ljust(64, b"0") + b"xyz" for v in values])))),
    ]
    for token in (b"1E99999", b"-1E99999", b"1E39"):
        rows.append(Row(f"dump-value-{token.decode()}",
                        f"a first weight of {token.decode()}, beyond the range of both reals: "
                        "106 at the first test pattern",
                        106, "Runtime error 106 at reading a number from anntr2.wei "
                             "(invalid numeric format).",
                        files={**STOPPED_IN_TEST_PASS, "anntr2.wei": ANY},
                        **at_test_pass(replace_dump(dump_variant(
                            lambda values, ref, t=token: [t] + values[1:])), completes=False)))
    rows.append(Row("dump-value-1E-99999",
                    "the first answering unit's weights all 1E-99999, too small for both reals: "
                    "each reads as 0 (as 0.000 there), so that unit no longer answers",
                    0, GOODBYE, files=OWN_ANSWERS,
                    check=twin_run(replace_dump(dump_variant(winner_row(lambda v: b"0.000"))),
                                   differs_from_ref=("annout2.dat",)),
                    **at_test_pass(replace_dump(dump_variant(winner_row(lambda v: b"1E-99999"))))))
    return rows


def input_rows():
    example = default_inputs()
    empty_patterns = b"00000000\r\n" * 16
    random_bytes = (FIXTURES / "random.bin").read_bytes()
    random_cells = (FIXTURES / "random_cells.bin").read_bytes()
    rows = [
        Row("missing-training-set", "no anninn1.dat: 2 at the training preview, no file made",
            2, "Runtime error 2 at opening anninn1.dat for reading (file not found).",
            inputs={"anninn1.dat": None}),
        Row("missing-test-set", "no anntest1.dat: 2 at the test preview, before any training",
            2, "Runtime error 2 at opening anntest1.dat for reading (file not found).",
            inputs={"anntest1.dat": None}),
        Row("missing-both-sets", "neither file: 2 for anninn1.dat, whose preview comes first",
            2, "Runtime error 2 at opening anninn1.dat for reading (file not found).",
            inputs={"anninn1.dat": None, "anntest1.dat": None}),
    ]
    for name in ("anninn1.dat", "anntest1.dat"):
        rows.append(Row(f"folder-{name}", f"{name} is a folder: 5 at its preview, no file made",
                        5, f"Runtime error 5 at opening {name} for reading (file access denied).",
                        inputs={name: None}, setup=make_folder(name)))
    described = {"empty": "empty", "random-bytes": "of random bytes",
                 "random-cells": "of random cells, line ends, blanks, dots and bytes 26"}
    for label, name, data in (("empty", "anninn1.dat", b""), ("empty", "anntest1.dat", b""),
                              ("random-bytes", "anninn1.dat", random_bytes),
                              ("random-bytes", "anntest1.dat", random_bytes),
                              ("random-cells", "anninn1.dat", random_cells),
                              ("random-cells", "anntest1.dat", random_cells)):
        read_as = patterns_read(data, 2)
        if label == "empty":
            assert read_as == empty_patterns
        inputs = {**example, name: read_as}
        which = "training" if name == "anninn1.dat" else "test"
        rows.append(Row(
            f"{label}-{which}-set",
            f"{name} {described[label]}: completes, every "
            f"file as a Run on the patterns it reads as ({read_as.count(b'1')} cells on)",
            0, GOODBYE, inputs={name: data}, files=everything(FULL),
            ref=lambda inputs=inputs: reference(inputs=inputs),
            check=lambda d, ref: number_problems(d, 2)))
    return rows


def taken_name_rows():
    """Every output name taken by a folder (5 at its opening) or by a link to a full disk
    (101 when its bytes go out); what the other files hold follows from the order of the
    Run: files closed before the stop are whole, those open at it keep what was written."""
    # name: files at the stop with a folder there, and with a full disk there
    order = {
        "anntr1.rap": ({}, {"annhid1.dat": FULL, "anntr1.wei": FULL}),
        "annhid1.dat": ({"anntr1.rap": EMPTY}, {"anntr1.rap": FULL, "anntr1.wei": FULL}),
        "anntr1.wei": ({"anntr1.rap": lines(1), "annhid1.dat": EMPTY},
                       {"anntr1.rap": lines(1), "annhid1.dat": EMPTY}),
        "annout1.rap": ({}, {"annout1.dat": FULL}),
        "annout1.dat": ({"annout1.rap": EMPTY}, {"annout1.rap": FULL}),
        "anntr2.wei": ({}, {}),
        "anntr2.rap": ({}, {"annhid2.dat": FULL, "annout2.dat": FULL}),
        "annhid2.dat": ({"anntr2.rap": EMPTY}, {"anntr2.rap": FULL, "annout2.dat": FULL}),
        "annout2.dat": ({"anntr2.rap": EMPTY, "annhid2.dat": EMPTY},
                        {"anntr2.rap": FULL, "annhid2.dat": FULL}),
    }
    rows = []
    for name, (at_folder, at_full_disk) in order.items():
        # The files of earlier steps are closed and whole by the time this one is opened.
        closed = {n: FULL for n in OUTPUTS if step_of(n) < step_of(name)}
        rows.append(Row(
            f"folder-{name}", f"{name} is a folder: 5 at its opening",
            5, f"Runtime error 5 at opening {name} for writing (file access denied).",
            setup=make_folder(name), files={**closed, **at_folder, name: taken("folder")}))
        rows.append(Row(
            f"full-disk-{name}", f"{name} links to /dev/full: 101 when it is written out",
            101, f"Runtime error 101 at writing {name} (disk write error).",
            setup=link_to_full_disk(name), files={**closed, **at_full_disk, name: taken("link")}))
    rows += size_limit_rows()
    return rows


def size_limit_rows():
    """A disk that fills up in the middle of a file (a limit on the size of every file):
    the file keeps exactly the bytes that fitted, the files open beside it everything
    written to them before the stop."""
    def hidden_grids_kept(directory, ref):
        # Each pattern's hidden grid follows its report: every report that reached the
        # trace file whole has its grid in annhid1.dat, and the stop cut no grid in two.
        written = (directory / "annhid1.dat").read_bytes()
        whole_reports = len((directory / "anntr1.rap").read_bytes()) // len(empty_report(10))
        if not (ref / "annhid1.dat").read_bytes().startswith(written) or len(written) % 80:
            return ["annhid1.dat is not whole patterns of the clean Run's"]
        if not whole_reports <= len(written) // 80 < 40:
            return [f"annhid1.dat holds {len(written) // 80} patterns, anntr1.rap "
                    f"{whole_reports} whole reports"]
        return []

    many = ["patternCount=40", "net1Cycles=10"]
    return [
        Row("size-limit-in-first-dump",
            "no file may pass 10000 bytes: the first weight dump fails, 101; it holds its "
            "first 10000 bytes, the trace the first header",
            101, "Runtime error 101 at writing anntr1.wei (disk write error).",
            size_limit=10000, ref=lambda: reference(["patternCount=1"]),
            files={"anntr1.rap": lines(1), "annhid1.dat": EMPTY, "anntr1.wei": head(10000)}),
        Row("size-limit-in-trace",
            "40 patterns, no file may pass 30000 bytes: the trace fails at pattern 36 or "
            "later, 101; it holds its first 30000 bytes, annhid1.dat every grid written",
            101, "Runtime error 101 at writing anntr1.rap (disk write error).",
            args=["--batch"] + [a for s in many for a in ("--set", s)], size_limit=30000,
            ref=lambda: reference(many),
            files={"anntr1.rap": head(30000), "annhid1.dat": ANY, "anntr1.wei": FULL},
            check=hidden_grids_kept),
    ]


def step_of(name):
    """The step of a Run that writes the file; each closes its files before the next
    begins: the Network 1 pass, the Network 2 epochs, their dump, the test pass."""
    return {"annout1.rap": 1, "annout1.dat": 1, "anntr2.wei": 2}.get(
        name, 0 if name in NETWORK1_FILES else 3)


def parameter_rows():
    rows = []
    # Distances from 7 up cover the whole sheet, negative ones give an empty window.
    for setting, same_as in (("neighbourX=32767", "neighbourX=7"),
                             ("neighbourY=32767", "neighbourY=7"),
                             ("neighbourX=-32768", "neighbourX=-1"),
                             ("neighbourY=-32768", "neighbourY=-1")):
        rows.append(Row(f"limit-{setting}", f"{setting}: completes as {same_as} does",
                        0, GOODBYE, args=["--batch", "--set", setting], files=everything(FULL),
                        ref=lambda s=same_as: reference([s]),
                        check=lambda d, ref: number_problems(d, 2)))
    for setting in ("net2Epochs=-1", "net2Epochs=-32768"):
        rows.append(Row(f"limit-{setting}",
                        f"{setting}: no epoch runs, as with 0: annout1.* are never written",
                        0, GOODBYE, args=["--batch", "--set", setting],
                        files={**everything(FULL), "annout1.rap": ABSENT, "annout1.dat": ABSENT},
                        ref=lambda: reference(["net2Epochs=0"]),
                        check=lambda d, ref: number_problems(d, 2, epochs=False)))
    rows.append(Row("limit-patternCount=-32768",
                    "patternCount -32768: the Run is refused, no file is made; the batch run "
                    "ends with STOP and exit code 1 (the Run did not complete)",
                    1, GOODBYE, args=["--batch", "--set", "patternCount=-32768"]))

    # Huge normalizations: weights and inputs scaled to sums of 1E18 give activations near
    # 1E36. zorvane forms the meter's 50 x activation in extended precision and completes;
    # in zorvane48 that product is a 48-bit real beyond 2^127, which stops the program with
    # 205 at the first unit of the first pattern. 1E19 overflows the activations of both.
    overflow = "Runtime error 205 at real arithmetic (floating point overflow)."
    stopped_in_first_pattern = {"anntr1.rap": lines(1), "annhid1.dat": EMPTY}
    rows += [
        Row("limit-normalization=1E18", "normalization 1E18: completes, weights of 16 digits and more in their format",
            0, GOODBYE, args=["--batch", "--set", "normalization=1E18"],
            files=everything(ANY), check=lambda d, ref: number_problems(d, 2),
            programs=("zorvane",)),
        Row("limit-normalization=1E18", "normalization 1E18: the meter's product passes the "
            "48-bit range, 205 in the first pattern",
            205, overflow, args=["--batch", "--set", "normalization=1E18"],
            files=stopped_in_first_pattern, programs=("zorvane48",)),
        Row("limit-normalization=1E19", "normalization 1E19: the activations pass the range, "
            "205 in the first pattern",
            205, overflow, args=["--batch", "--set", "normalization=1E19"],
            files=stopped_in_first_pattern),
    ]

    def all_zero_weights(directory, ref):
        found = number_problems(directory, 2)
        for name in ("anntr1.wei", "anntr2.wei"):
            values = set(weight_values((directory / name).read_bytes()))
            if values != {b"0.000"}:
                found.append(f"{name}: values {sorted(values)[:4]}, expected only 0.000")
        for name in ("annhid1.dat", "annhid2.dat", "annout1.dat", "annout2.dat"):
            if any(cells_set((directory / name).read_bytes())):
                found.append(f"{name}: a unit won with all weights 0")
        return found

    for setting in ("normalization=0", "maxRandom=0"):
        rows.append(Row(f"limit-{setting}",
                        f"{setting}: every weight 0.000 (rows summing to 0 stay unscaled), "
                        "nothing fires, no non-number",
                        0, GOODBYE, args=["--batch", "--set", setting],
                        files=everything(ANY), check=all_zero_weights))
    negative = ["learningRate=-0.5", "inhibition=-0.9", "normalization=-1", "maxRandom=-0.9",
                "learningRate=-1E30"]
    everything_at_once = ["neighbourX=32767", "neighbourY=-32768", "learningRate=-0.5",
                          "inhibition=-0.9", "normalization=-1", "maxRandom=-0.9",
                          "net2Epochs=3"]
    for settings in [[s] for s in negative] + [everything_at_once]:
        label = settings[0] if len(settings) == 1 else "all-at-once"
        rows.append(Row(f"limit-{label}",
                        f"{' '.join(settings)}: completes, every file in its format and every "
                        "number a number",
                        0, GOODBYE, args=["--batch"] + [a for s in settings for a in ("--set", s)],
                        files=everything(ANY),
                        check=lambda d, ref: number_problems(d, 2)))
    return rows


def editor_rows():
    """Reals typed into Make (digit 4: learning speed, 8: normalization)."""
    keyboard_106 = ("Runtime error 106 at reading a number from the keyboard "
                    "(invalid numeric format).")
    rows = [
        Row("typed-1E38", "1E38 typed as the learning speed: in range of both reals, accepted",
            0, GOODBYE, args=["--headless"], keys=MAKE + b"41E38\r\r" + STOP),
        Row("typed-1E38-then-run",
            "a Run after learning speed 1E38: the first learning step overflows, 205; the "
            "trace keeps the first header, the hidden file is empty",
            205, "Runtime error 205 at real arithmetic (floating point overflow).",
            args=["--headless"], keys=MAKE + b"41E38\r\r" + RUN + b" ",
            files={"anntr1.rap": lines(1), "annhid1.dat": EMPTY}),
    ]
    for typed in (b"1E39", b"-1E39", b"1E99999"):
        rows.append(Row(f"typed-{typed.decode()}",
                        f"{typed.decode()} typed: beyond the range of both reals, 106",
                        106, keyboard_106, args=["--headless"], keys=MAKE + b"4" + typed + b"\r"))
    # 1E-40 is a subnormal single, below the 48-bit real's range; 1E-50 is below both.
    for typed in (b"1E-40", b"1E-50"):
        rows.append(Row(f"typed-{typed.decode()}-then-run",
                        f"normalization {typed.decode()} typed and a Run: it reads as 0 (or a "
                        "subnormal single, which no number of the Run tells from 0), files "
                        "as with normalization 0",
                        0, GOODBYE, args=["--headless"],
                        keys=MAKE + b"8" + typed + b"\r\r" + RUN + WAITS + STOP,
                        files=everything(FULL), ref=lambda: reference(["normalization=0"]),
                        check=lambda d, ref: number_problems(d, 2)))
    return rows


# --- the rows that take minutes --------------------------------------------------------

def empty_report(number):
    return (f"Pattern number: {number:4d}\r\n".encode() +
            b"".join(f"{u:4d}  {0:4d}\r\n".encode() for u in range(1, 65)) +
            b"-" * 28 + CRLF + f"sum firings: {0:4d}\r\n".encode() + CRLF)


def many_patterns_check(count):
    """Patterns 3 onward are missing from the two-pattern files, so they are empty: nothing
    fires, no unit wins, Network 2 learns nothing from them. Every file is the clean
    two-pattern Run's followed by empty blocks; the last Network 1 dump holds the start
    weights (an empty last pattern leaves them), which a Run of three patterns shows."""
    def check(directory, ref):
        three = reference(["net1Cycles=1", "patternCount=3"])
        empty_grids = b"00000000\r\n" * 8 * (count - 2)
        empty_reports = b"".join(empty_report(k) for k in range(3, count + 1))
        expected = {"anntr2.wei": (ref / "anntr2.wei").read_bytes(),
                    "anntr1.wei": (three / "anntr1.wei").read_bytes()}
        for name in ("annhid1.dat", "annout1.dat", "annhid2.dat", "annout2.dat"):
            expected[name] = (ref / name).read_bytes() + empty_grids
        for name in ("anntr1.rap", "annout1.rap", "anntr2.rap"):
            expected[name] = (ref / name).read_bytes() + empty_reports
        return [p for n in OUTPUTS for p in [holds(expected[n]).check(n, directory, ref)] if p]
    return check


def signed16(value):
    return (value + 32768) % 65536 - 32768


def many_cycles_check(directory, ref):
    """One pattern, the same in both sets: both traces and hidden grids agree; the counts
    fit their 16 bits, the sum of them does not and keeps its low 16 bits."""
    found = []
    for first, second in (("anntr1.rap", "anntr2.rap"), ("annhid1.dat", "annhid2.dat")):
        if (directory / first).read_bytes() != (directory / second).read_bytes():
            found.append(f"{first} and {second} differ for the same pattern")
    block = (directory / "anntr1.rap").read_bytes().decode("ascii").split("\r\n")
    counts = [int(line.split()[1]) for line in block[1:65]]
    total = int(block[66].split(":")[1])
    if total != signed16(sum(counts)):
        found.append(f"sum firings {total}, the counts add up to {sum(counts)}")
    if max(counts) > 32767 or max(counts) < 1:
        found.append(f"a count of {max(counts)}")
    rules.problems.clear()
    rules.grids("annhid1.dat", (directory / "annhid1.dat").read_bytes(), 1)
    rules.weights("anntr1.wei", (directory / "anntr1.wei").read_bytes())
    return found + list(rules.problems)


def long_rows():
    count = 32767
    return [
        Row("pattern-count-32767",
            "patternCount 32767 on files of 2 patterns, with net1Cycles 1 (150 cycles would take "
            "about 17 minutes): completes, the missing patterns empty in every file",
            0, GOODBYE, args=["--batch", "--set", f"patternCount={count}", "--set", "net1Cycles=1"],
            files=everything(ANY), ref=lambda: reference(["net1Cycles=1"]),
            check=many_patterns_check(count), long=True, timeout=900),
        Row("cycles-32767",
            "net1Cycles 32767 on one pattern: the cycle counter ends at its 16-bit limit and "
            "the Run completes; the counts fit in 16 bits, their sum may not and then keeps "
            "its low 16 bits, as the 16-bit field does",
            0, GOODBYE, args=["--batch", "--set", "patternCount=1", "--set", "net1Cycles=32767"],
            files=everything(ANY), check=many_cycles_check, long=True, timeout=300),
    ]


def all_rows():
    return input_rows() + dump_rows() + taken_name_rows() + parameter_rows() + editor_rows() + \
        long_rows()


# --- main ------------------------------------------------------------------------------

def fixture_premises():
    """The random dump stops the test pass only if its first number is not one."""
    data = (FIXTURES / "random.bin").read_bytes()
    # The first line's skip: past the first CR (and an LF after it), or up to a byte 26.
    ends = [i for i in (data.find(b"\r"), data.find(b"\x1a")) if i >= 0]
    position = min(ends) + (data[min(ends)] == 13) if ends else len(data)
    first = re.match(rb"[\x00-\x20]*([^\x00-\x20]*)", data[position:]).group(1)
    assert first and not re.fullmatch(rb"[+-]?[0-9.]+([eE][+-]?[0-9]+)?", first[:64]), first


def main():
    global PROGRAM, PROGRAM_NAME, TIMEOUT_SCALE, SCRATCH
    args = sys.argv[1:]
    if not args or args[0].startswith("--"):
        print(__doc__)
        return 2
    PROGRAM = str(Path(args[0]).resolve())
    PROGRAM_NAME = Path(PROGRAM).name
    want_long = "--long" in args
    only = [args[i + 1] for i, a in enumerate(args) if a == "--only"]
    if "--timeout-scale" in args:
        TIMEOUT_SCALE = float(args[args.index("--timeout-scale") + 1])
    rows = [r for r in all_rows() if PROGRAM_NAME in r.programs and r.long == want_long and
            (not only or any(o in r.name for o in only))]
    if "--list" in args:
        for row in rows:
            print(f"{row.name:32} exit {row.code:3}  {row.expects}")
        return 0
    fixture_premises()
    SCRATCH = tempfile.mkdtemp(prefix="zorvane-faults-")
    failed = 0
    try:
        for row in rows:
            try:
                outcome, found = row.run()
                timing = f"{outcome.seconds:.2f} s"
            except RowFailed as error:
                found, timing = [str(error)], "-"
            if found:
                failed += 1
                print(f"FAIL {row.name} ({timing}): expected: {row.expects}")
                for problem in found[:12]:
                    print(f"  {problem}")
            else:
                print(f"ok   {row.name} ({timing})")
            sys.stdout.flush()
    finally:
        shutil.rmtree(SCRATCH, ignore_errors=True)
    print(f"{len(rows) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
