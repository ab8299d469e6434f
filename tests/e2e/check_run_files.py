#!/usr/bin/env python3
"""Checks the files a Run left in a directory against the rules of their formats and the
facts that must hold between them, independently of any expected copy.

usage: check_run_files.py DIR PATTERN_COUNT [--no-epochs]

--no-epochs: Network 2 ran no epoch, so annout1.rap and annout1.dat are not checked.
Prints one line per broken rule and exits 1 when there is any.
"""
import re
import sys

CRLF = b"\r\n"
UNIT_LINE = re.compile(r"^ {0,3}(\d+)  +(\d+)$")
WEIGHT = re.compile(rb"-?\d+\.\d{3}")

problems = []


def problem(text):
    problems.append(text)


def read(directory, name):
    with open(f"{directory}/{name}", "rb") as f:
        return f.read()


def lines_of(name, data):
    """The lines of a text file whose every line ends with CR LF."""
    if not data.endswith(CRLF):
        problem(f"{name}: does not end with a line end")
    parts = data.split(CRLF)[:-1] if data.endswith(CRLF) else data.split(CRLF)
    for number, part in enumerate(parts, 1):
        if b"\r" in part or b"\n" in part:
            problem(f"{name}: line {number} holds a lone CR or LF")
    return [p.decode("ascii") for p in parts]


def grids(name, data, count):
    """The patterns of a grid file written by a Run: count patterns of 8 lines of 8 digits."""
    lines = lines_of(name, data)
    if len(lines) != 8 * count:
        problem(f"{name}: {len(lines)} lines, expected {8 * count}")
    for number, line in enumerate(lines, 1):
        if not re.fullmatch(r"[01]{8}", line):
            problem(f"{name}: line {number} is not 8 cells: {line!r}")
    return [tuple(lines[8 * k:8 * k + 8]) for k in range(len(lines) // 8)]


def input_patterns(name, data, count):
    """The first count patterns of a well-formed input file (CR LF lines, 8 cells first)."""
    lines = [line[:8] for line in data.decode("ascii").split("\r\n")]
    patterns = []
    for k in range(count):
        rows = lines[8 * k:8 * k + 8]
        rows += [""] * (8 - len(rows))
        # Missing cells and anything but "1" read as off.
        patterns.append(tuple("".join("1" if ch == "1" else "0" for ch in row.ljust(8, "0"))
                              for row in rows))
    return patterns


def reports(name, data, count):
    """The firing reports of a trace file: a list of (counts, sum) per pattern."""
    lines = lines_of(name, data)
    if len(lines) != 68 * count:
        problem(f"{name}: {len(lines)} lines, expected {68 * count}")
    blocks = []
    for k in range(len(lines) // 68):
        block = lines[68 * k:68 * k + 68]
        where = f"{name}: pattern {k + 1}"
        if block[0] != f"Pattern number: {k + 1:4d}":
            problem(f"{where}: header {block[0]!r}")
        counts = []
        for u in range(1, 65):
            match = UNIT_LINE.match(block[u])
            if not match or int(match.group(1)) != u or block[u] != f"{u:4d}  {int(match.group(2)):4d}":
                problem(f"{where}: unit line {u} is {block[u]!r}")
                counts.append(0)
            else:
                counts.append(int(match.group(2)))
        if block[65] != "-" * 28:
            problem(f"{where}: separator {block[65]!r}")
        match = re.fullmatch(r"sum firings: +(\d+)", block[66])
        if not match or block[66] != f"sum firings: {int(match.group(1)):4d}":
            problem(f"{where}: sum line {block[66]!r}")
            total = -1
        else:
            total = int(match.group(1))
        if total != sum(counts):
            problem(f"{where}: sum firings {total} but the counts add up to {sum(counts)}")
        if block[67] != "":
            problem(f"{where}: line 68 is not empty: {block[67]!r}")
        blocks.append((tuple(counts), total))
    return blocks


def weights(name, data):
    """The 4096 values of a weight dump, as thousandths."""
    header = b"Last weights\r\n"
    if not data.startswith(header):
        problem(f"{name}: does not start with 'Last weights' and a line end")
        return []
    body = data[len(header):]
    if b"\r" in body or b"\n" in body:
        problem(f"{name}: the values are not on one line")
    if not body.endswith(b" ") or body.endswith(b"  "):
        problem(f"{name}: does not end with one blank after the last value")
    values = body.split(b" ")[:-1]
    if len(values) != 4096:
        problem(f"{name}: {len(values)} values, expected 4096")
    thousandths = []
    for index, value in enumerate(values):
        if not WEIGHT.fullmatch(value):
            problem(f"{name}: value {index + 1} is {value!r}")
            thousandths.append(0)
        else:
            text = value.decode("ascii")
            whole, fraction = text.lstrip("-").split(".")
            magnitude = int(whole) * 1000 + int(fraction)
            thousandths.append(-magnitude if text.startswith("-") else magnitude)
    return thousandths


def check_rows_sum_to_one(name, values):
    # Every row of both networks is scaled to sum to the default normalization 1.0; 64
    # values rounded to thousandths may move the sum by up to 0.032.
    for unit in range(len(values) // 64):
        total = sum(values[64 * unit:64 * unit + 64])
        if abs(total - 1000) > 32:
            problem(f"{name}: row {unit + 1} sums to {total / 1000}, not about 1")


def cells(grid):
    return [(r, c) for r in range(8) for c in range(8) if grid[r][c] == "1"]


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    no_epochs = "--no-epochs" in sys.argv
    if len(args) != 2:
        print(__doc__)
        return 2
    directory, count = args[0], int(args[1])

    training = input_patterns("anninn1.dat", read(directory, "anninn1.dat"), count)
    test = input_patterns("anntest1.dat", read(directory, "anntest1.dat"), count)
    hidden1 = grids("annhid1.dat", read(directory, "annhid1.dat"), count)
    hidden2 = grids("annhid2.dat", read(directory, "annhid2.dat"), count)
    output2 = grids("annout2.dat", read(directory, "annout2.dat"), count)
    trace1 = reports("anntr1.rap", read(directory, "anntr1.rap"), count)
    trace2 = reports("anntr2.rap", read(directory, "anntr2.rap"), count)
    check_rows_sum_to_one("anntr1.wei", weights("anntr1.wei", read(directory, "anntr1.wei")))
    check_rows_sum_to_one("anntr2.wei", weights("anntr2.wei", read(directory, "anntr2.wei")))

    # Network 1 starts every pattern of both passes from the same weights, so equal
    # patterns have equal hidden grids and equal firing counts wherever they stand.
    seen = {}
    for source, patterns, hidden, trace in (("anninn1.dat", training, hidden1, trace1),
                                            ("anntest1.dat", test, hidden2, trace2)):
        for k, pattern in enumerate(patterns):
            if k >= len(hidden) or k >= len(trace):
                continue
            result = (hidden[k], trace[k])
            if pattern in seen and seen[pattern][0] != result:
                problem(f"{source} pattern {k + 1} equals {seen[pattern][1]} but its hidden "
                        "grid or firing counts differ")
            seen.setdefault(pattern, (result, f"{source} pattern {k + 1}"))

    # A unit that won in Network 1 fired at least once; an empty input fires nothing.
    for name, patterns, hidden, trace in (("annhid1.dat", training, hidden1, trace1),
                                          ("annhid2.dat", test, hidden2, trace2)):
        for k in range(min(len(hidden), len(trace))):
            for r, c in cells(hidden[k]):
                if trace[k][0][8 * r + c] == 0:
                    problem(f"{name} pattern {k + 1}: unit {8 * r + c + 1} won but never fired")
            if not cells(patterns[k]) and trace[k][1] != 0:
                problem(f"{name} pattern {k + 1}: an empty pattern fired")

    # Network 2 marks at most one output unit per pattern.
    for k, grid in enumerate(output2):
        if len(cells(grid)) > 1:
            problem(f"annout2.dat pattern {k + 1}: {len(cells(grid))} cells set")
        if k < len(hidden2) and not cells(hidden2[k]) and cells(grid):
            problem(f"annout2.dat pattern {k + 1}: an empty hidden grid has an output")

    if not no_epochs:
        output1 = grids("annout1.dat", read(directory, "annout1.dat"), count)
        trace3 = reports("annout1.rap", read(directory, "annout1.rap"), count)
        for k, (counts, total) in enumerate(trace3):
            if total not in (0, 1) or sorted(counts)[:-1] != [0] * 63 or max(counts) > 1:
                problem(f"annout1.rap pattern {k + 1}: not at most one firing (sum {total})")
            if k < len(output1):
                marked = [8 * r + c for r, c in cells(output1[k])]
                fired = [u for u in range(64) if counts[u] == 1]
                if marked != fired:
                    problem(f"annout1.dat pattern {k + 1}: cells {marked} but fired {fired}")

    for line in problems:
        print(line)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
