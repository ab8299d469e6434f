#!/usr/bin/env python3
"""The tools around the Run, in the real program: --check on a table of pattern files,
--batch's warnings, --noisy against a model of its generator, --import of PNG images made
here against the area-and-luminance rule worked out with fractions, --export of the
letters example against its golden picture, the editor driven by key bytes.

usage: pattern_tools_e2e.py PROGRAM
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib
from fractions import Fraction

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(HERE, "..", "..", "examples")
GOLDEN_SHEET = os.path.join(HERE, "expected", "export-letters.png")
program = os.path.abspath(sys.argv[1])
failures = []


def check(condition, text):
    if not condition:
        failures.append(text)


def run(args, cwd, stdin=b""):
    done = subprocess.run([program] + args, cwd=cwd, input=stdin, capture_output=True, timeout=120)
    return done.returncode, done.stdout, done.stderr


def grid_text(rows):
    return b"".join(row.encode() + b"\r\n" for row in rows)


def read_grids(data):
    """Patterns of a file written in the Run's format: 8 CR LF lines of 8 cells each."""
    lines = data.split(b"\r\n")
    check(lines[-1] == b"", "a written pattern file ends with CR LF")
    lines = lines[:-1]
    check(len(lines) % 8 == 0 and all(len(l) == 8 and set(l) <= set(b"01") for l in lines),
          f"written patterns are lines of 8 cells: {data[:40]!r}")
    return [[[c == ord("1") for c in line] for line in lines[i:i + 8]] for i in range(0, len(lines), 8)]


DIAGONAL = ["".join("1" if c == r else "0" for c in range(8)) for r in range(8)]
MIRROR = [row[::-1] for row in DIAGONAL]
TWO = grid_text(DIAGONAL) + grid_text(MIRROR)


def first_picture(text):
    """Pattern 1 of the first file as --check shows it: the first 8 columns below "1"."""
    lines = text.splitlines()
    start = next(i for i, line in enumerate(lines) if line.startswith("1 "))
    return [line[:8].replace("#", "1").replace(".", "0") for line in lines[start + 1:start + 9]]


# --check with two patterns read: the training file, the exit code, the text each warning
# or note must hold (and no other warning), the rows of pattern 1 as reported.
CHECK_CASES = [
    ("good", TWO, 0, [], DIAGONAL),
    ("lf-only", TWO.replace(b"\r\n", b"\n"), 1,
     ["warning: anninn1.dat: 16 lines end without CR LF (the first is line 1)",
      "the file holds 1 pattern, fewer than Number of Input patterns (2)"],
     [DIAGONAL[0]] + ["00000000"] * 7),
    ("short", grid_text(["0101"] + DIAGONAL[1:]) + grid_text(MIRROR), 1,
     ["pattern 1, row 1: a short line of 4 cells"],
     ["01010001"] + DIAGONAL[2:] + [MIRROR[0]]),
    ("long", grid_text([DIAGONAL[0] + "111"] + DIAGONAL[1:]) + grid_text(MIRROR), 1,
     ["pattern 1, row 1: the line is longer than 8 cells"], DIAGONAL),
    ("stray", grid_text(["1000 0x0"] + DIAGONAL[1:]) + grid_text(MIRROR), 1,
     ["pattern 1, row 1, column 5: a blank is neither 0 nor 1",
      "pattern 1, row 1, column 7: 'x' is neither 0 nor 1"], DIAGONAL),
    ("few", grid_text(DIAGONAL), 1,
     ["the file holds 1 pattern, fewer than Number of Input patterns (2); the Run reads "
      "the other 1 pattern as empty"], DIAGONAL),
    ("many", TWO + grid_text(DIAGONAL), 0,
     ["note: anninn1.dat: the file holds 3 patterns; the Run reads the first 2"], DIAGONAL),
    ("end-mark", TWO + b"\x1a", 0, [], DIAGONAL),
    ("empty", b"", 1, ["warning: anninn1.dat: the file is empty"], []),
]


def check_table(scratch):
    for name, data, code, texts, first in CHECK_CASES:
        directory = os.path.join(scratch, "check-" + name)
        os.mkdir(directory)
        with open(os.path.join(directory, "anninn1.dat"), "wb") as f:
            f.write(data)
        with open(os.path.join(directory, "anntest1.dat"), "wb") as f:
            f.write(TWO)
        got, out, err = run(["--check", "--set", "patternCount=2"], directory)
        text = out.decode()
        check(got == code, f"--check {name}: exit code {got}, expected {code}\n{text}{err.decode()}")
        warnings = [line for line in text.splitlines() if line.startswith("warning:")]
        check(len(warnings) == sum(1 for t in texts if not t.startswith("note:")),
              f"--check {name}: warnings {warnings}, expected those holding {texts}")
        for wanted in texts:
            check(wanted in text, f"--check {name}: no line holds {wanted!r}\n{text}")
        if first:
            check(first_picture(text) == first, f"--check {name}: pattern 1 is shown as "
                  f"{first_picture(text)}, expected {first}")
        check(err == b"", f"--check {name}: wrote on standard error {err!r}")

    directory = os.path.join(scratch, "check-missing")
    os.mkdir(directory)
    got, out, err = run(["--check"], directory)
    check(got == 1 and out == b"" and b"Runtime error 2 at opening anninn1.dat for reading (file not found)."
          in err, f"--check without files: exit {got}, {out!r} {err!r}")


def batch_warnings(scratch):
    directory = os.path.join(scratch, "batch")
    os.mkdir(directory)
    with open(os.path.join(directory, "anninn1.dat"), "wb") as f:
        f.write(grid_text(["0101"] + DIAGONAL[1:]) + grid_text(MIRROR))
    with open(os.path.join(directory, "anntest1.dat"), "wb") as f:
        f.write(TWO)
    got, out, err = run(["--batch"], directory)
    check(got == 0 and out.rstrip().endswith(b"Son........................................"),
          f"--batch with a short line goes on with the Run: exit {got}, {out[-80:]!r}")
    check(b"warning: anninn1.dat, pattern 1, row 1: a short line of 4 cells" in err,
          f"--batch names the short line on standard error: {err!r}")


def splitmix64(seed):
    state = seed
    while True:
        state = (state + 0x9E3779B97F4A7C15) % 2**64
        z = state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) % 2**64
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) % 2**64
        yield z ^ (z >> 31)


def noisy(scratch):
    letters = os.path.join(EXAMPLES, "letters", "anninn1.dat")
    with open(letters, "rb") as f:
        source = read_grids(f.read())
    outputs = {}
    for flip, seed in [("0.1", "7"), ("0.1", "7"), ("0.1", "8"), ("0", "7"), ("1", "7"),
                       (".015625", "18446744073709551615")]:
        got, out, err = run(["--noisy", letters, "--flip", flip, "--seed", seed], scratch)
        check(got == 0 and err == b"", f"--noisy {flip} {seed}: exit {got}, {err!r}")
        outputs.setdefault((flip, seed), []).append(out)
        threshold = Fraction(flip) * 2**64
        draws = splitmix64(int(seed))
        expected = [[[cell != (Fraction(next(draws)) < threshold) for cell in row] for row in p]
                    for p in source]
        check(read_grids(out) == expected, f"--noisy {flip} {seed}: not the cells the generator flips")
    check(outputs[("0.1", "7")][0] == outputs[("0.1", "7")][1], "--noisy: one seed, two files")
    check(outputs[("0.1", "7")][0] != outputs[("0.1", "8")][0], "--noisy: two seeds, one file")
    for bad in [["--flip", "1.5", "--seed", "1"], ["--flip", "0.1", "--seed", "-1"],
                ["--flip", "abc", "--seed", "1"], ["--seed", "1"]]:
        got, out, _ = run(["--noisy", letters] + bad, scratch)
        check(got == 2 and out == b"", f"--noisy {bad}: exit {got}, {out!r}")
    got, out, err = run(["--noisy", "missing.dat", "--flip", "0.1", "--seed", "1"], scratch)
    check(got == 1 and out == b"" and b"missing.dat" in err, f"--noisy of a missing file: {got} {err!r}")


def png(width, height, pixels):
    """An 8-bit RGBA PNG of rows of (r, g, b, a) tuples."""
    raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in pixels)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def model_pattern(width, height, pixels, threshold, invert):
    """Each cell the mean luminance of the area it covers (transparent over white)."""
    def luminance(p):
        r, g, b, a = p
        over = [Fraction(c * a + 255 * (255 - a), 255) for c in (r, g, b)]
        return Fraction(299, 1000) * over[0] + Fraction(587, 1000) * over[1] + Fraction(114, 1000) * over[2]

    cells = []
    for row in range(8):
        line = []
        for column in range(8):
            total = Fraction(0)
            for y in range(height):
                dy = min(Fraction(y + 1), Fraction((row + 1) * height, 8)) - max(Fraction(y), Fraction(row * height, 8))
                if dy <= 0:
                    continue
                for x in range(width):
                    dx = min(Fraction(x + 1), Fraction((column + 1) * width, 8)) - max(Fraction(x), Fraction(column * width, 8))
                    if dx > 0:
                        total += dx * dy * luminance(pixels[y][x])
            mean = total / (Fraction(width * height, 64))
            line.append((mean < threshold) != invert)
        cells.append(line)
    return cells


def images(scratch):
    directory = os.path.join(scratch, "images")
    os.mkdir(directory)
    black, white, clear = (0, 0, 0, 255), (255, 255, 255, 255), (0, 0, 0, 0)
    grey = (100, 110, 120, 255)
    made = {
        # 16 x 16: 2 x 2 blocks with 0 to 4 dark pixels, means 255, 191, 127.5, 64, 0
        "blocks.png": (16, 16, [[black if (x % 2) + 2 * (y % 2) < (x // 2 + y // 2) % 5 else white
                                 for x in range(16)] for y in range(16)]),
        "odd.png": (3, 5, [[black if (x + y) % 2 else white for x in range(3)] for y in range(5)]),
        "wide.png": (21, 2, [[grey if x < 10 else white for x in range(21)] for y in range(2)]),
        "alpha.png": (8, 8, [[clear if x < 4 else black for x in range(8)] for y in range(8)]),
    }
    for name, (w, h, pixels) in made.items():
        with open(os.path.join(directory, name), "wb") as f:
            f.write(png(w, h, pixels))
    names = list(made)
    for options, threshold, invert in [(["--threshold", "128"], 128, False),
                                       (["--threshold", "200"], 200, False),
                                       (["--invert", "--threshold", "64"], 64, True)]:
        got, out, err = run(["--import", "--no-trim"] + names[:2] + options + names[2:], directory)
        expected = [model_pattern(*made[n], threshold, invert) for n in names]
        check(read_grids(out) == expected, f"--import {options}: the cells differ from the area rule")
        # Only a pattern with fewer than 3 or more than 60 cells on is warned of.
        counts = [(n, sum(map(sum, p))) for n, p in zip(names, expected)]
        warned = [f"warning: {n}: the pattern has {c} of 64 cells on" for n, c in counts if c < 3 or c > 60]
        lines = err.decode().splitlines()
        check(got == 0 and [line[:len(w)] for line, w in zip(lines, warned)] == warned and len(lines) == len(warned),
              f"--import {options}: exit {got}, {err!r}, expected the warnings {warned}")

    with open(os.path.join(directory, "text.png"), "wb") as f:
        f.write(b"0000000011111111\r\n")
    with open(os.path.join(directory, "cut.png"), "wb") as f:
        f.write(png(*made["blocks.png"])[:60])
    # A chunk that declares nearly 2 GB in a file of a hundred bytes: refused at once,
    # without libpng asking for the memory it declares.
    whole = png(*made["blocks.png"])
    with open(os.path.join(directory, "huge-chunk.png"), "wb") as f:
        f.write(whole[:33] + struct.pack(">I", 0x73737373) + b"sBIG" + whole[33:])
    # Beyond the largest file read, refused before it is read (a sparse file: no disk used).
    with open(os.path.join(directory, "big.png"), "wb") as f:
        f.write(whole)
        f.truncate(100_000_001)
    for bad, reason in [("missing.png", b"cannot be opened"), ("text.png", b"not a PNG image"),
                        ("big.png", b"larger than the largest image read (100 MB)"),
                        ("cut.png", b"damaged or truncated"),
                        ("huge-chunk.png", b"a chunk runs past the end of the file")]:
        got, out, err = run(["--import", "blocks.png", bad], directory)
        check(got != 0 and out == b"" and bad.encode() in err and reason in err,
              f"--import of {bad}: exit {got}, standard output {out[:20]!r}, {err!r}")


# The tools that read pattern files for people read LF and CR lines as lines, say so, and
# write CR LF; a Run (and --check) reads the file as it always did.
# The kind of line ends, the file, what --fix-line-ends says it changed.
LINE_END_CASES = [("LF", TWO.replace(b"\r\n", b"\n"), b"16 LF line ends made CR LF"),
                  ("CR", TWO.replace(b"\r\n", b"\r"), b"16 CR line ends made CR LF"),
                  ("LF and CR", grid_text(DIAGONAL).replace(b"\r\n", b"\n") +
                   grid_text(MIRROR).replace(b"\r\n", b"\r"),
                   b"8 LF line ends and 8 CR line ends made CR LF")]


def line_ends(scratch):
    directory = os.path.join(scratch, "line-ends")
    os.mkdir(directory)
    with open(os.path.join(directory, "crlf.dat"), "wb") as f:
        f.write(TWO)
    run(["--export", "crlf.dat", "crlf.png"], directory)
    for kind, data, fixing in LINE_END_CASES:
        name = kind.replace(" ", "-") + ".dat"
        path = os.path.join(directory, name)
        with open(path, "wb") as f:
            f.write(data)
        run_count = len(check_patterns(directory, name))
        notice = (f"{name}: {kind} line ends: read as lines; a Run would read this file as "
                  f"{run_count} pattern{'s' if run_count != 1 else ''}").encode()
        got, out, err = run(["--noisy", name, "--flip", "0", "--seed", "1"], directory)
        check(got == 0 and out == TWO and notice in err,
              f"--noisy of {kind} lines: exit {got}, {out[:30]!r}, {err!r}")
        got, _, err = run(["--export", name, name + ".png"], directory)
        check(got == 0 and notice in err and os.path.exists(path + ".png") and
              png_pixels(path + ".png") == png_pixels(os.path.join(directory, "crlf.png")),
              f"--export of {kind} lines: exit {got}, {err!r}, not the picture of the CR LF file")
        got, _, err = run(["--headless", "--edit-patterns", name], directory, b"S")
        with open(path, "rb") as f:
            saved = f.read()
        check(got == 0 and notice in err and saved == TWO,
              f"editor on {kind} lines, S: exit {got}, {err!r}, saved {saved[:30]!r}")
        with open(path, "wb") as f:
            f.write(data)
        got, out, err = run(["--fix-line-ends", name], directory)
        with open(path, "rb") as f:
            fixed = f.read()
        check(got == 0 and fixed == TWO and out == name.encode() + b": " + fixing + b"\n",
              f"--fix-line-ends on {kind} lines: exit {got}, {out!r} {err!r}, {fixed[:30]!r}")
    got, out, _ = run(["--fix-line-ends", "crlf.dat"], directory)
    check(got == 0 and b"crlf.dat: already CR LF, left as it was" in out, f"--fix-line-ends of CR LF: {out!r}")
    got, _, err = run(["--fix-line-ends", "crlf.dat", "missing.dat", "."], directory)
    check(got == 1 and b"missing.dat: not fixed: no such file" in err and
          b".: not fixed: not a plain file (a folder)" in err,
          f"--fix-line-ends of a missing file and a folder: exit {got}, {err!r}")
    check(not [n for n in os.listdir(directory) if n.startswith(".")],
          f"temporary files left: {os.listdir(directory)}")
    fix_corners(directory)


def fix_corners(directory):
    """--fix-line-ends through a link, and on the files it leaves as they are."""
    lf = TWO.replace(b"\r\n", b"\n")
    for name in ["target.dat", "linked.dat", "read-only.dat"]:
        with open(os.path.join(directory, name), "wb") as f:
            f.write(lf)
    os.symlink("target.dat", os.path.join(directory, "link.dat"))
    os.link(os.path.join(directory, "linked.dat"), os.path.join(directory, "other-name.dat"))
    os.chmod(os.path.join(directory, "target.dat"), 0o640)
    os.chmod(os.path.join(directory, "read-only.dat"), 0o444)
    got, out, err = run(["--fix-line-ends", "link.dat", "linked.dat", "read-only.dat"], directory)
    target = os.path.join(directory, "target.dat")
    check(got == 1 and open(target, "rb").read() == TWO and os.path.islink(os.path.join(directory, "link.dat"))
          and os.stat(target).st_mode & 0o777 == 0o640 and b"link.dat (a link; its target " in out,
          f"--fix-line-ends through a link: exit {got}, {out!r}")
    for name, reason in [("linked.dat", b"it has 1 other name (a hard link)"), ("read-only.dat", b"it is read-only")]:
        kept = open(os.path.join(directory, name), "rb").read()
        check(kept == lf and name.encode() + b": not fixed: " + reason in err,
              f"--fix-line-ends of {name}: {kept[:20]!r}, {err!r}")


def check_patterns(directory, name):
    """The patterns a Run reads of NAME (to the file's end), as --check shows them."""
    got, out, _ = run(["--check", name, "--set", "patternCount=99"], directory)
    first = out.decode().splitlines()[0]
    return range(int(first.split(": ")[1].split(" ")[0]))


def output(scratch):
    directory = os.path.join(scratch, "output")
    os.mkdir(directory)
    black, white = (0, 0, 0, 255), (255, 255, 255, 255)
    with open(os.path.join(directory, "dot.png"), "wb") as f:
        f.write(png(8, 8, [[black if x == y else white for x in range(8)] for y in range(8)]))
    with open(os.path.join(directory, "bad.png"), "wb") as f:
        f.write(b"not an image")
    with open(os.path.join(directory, "anninn1.dat"), "wb") as f:
        f.write(TWO)
    for args in [["--import", "dot.png", "bad.png", "-o", "anninn1.dat"],
                 ["--import", "dot.png", "--output", "anninn1.dat", "missing.png"],
                 ["--noisy", "missing.dat", "--flip", "0", "--seed", "1", "-o", "anninn1.dat"]]:
        got, out, err = run(args, directory)
        with open(os.path.join(directory, "anninn1.dat"), "rb") as f:
            kept = f.read()
        check(got != 0 and out == b"" and kept == TWO, f"{args}: exit {got}, the file now {kept[:30]!r}")
    for args in [["--import", "dot.png", "-o", "made.dat"],
                 ["--noisy", "anninn1.dat", "--flip=0", "--seed=1", "--output=noisy.dat"]]:
        got, out, err = run(args, directory)
        made = os.path.join(directory, args[-1].split("=")[-1])
        with open(made, "rb") as f:
            written = f.read()
        check(got == 0 and out == b"" and written == (grid_text(DIAGONAL) if "dot.png" in args else TWO),
              f"{args}: exit {got}, {err!r}, wrote {written[:30]!r}")
    got, _, err = run(["--import", "dot.png", "-o", "nowhere/made.dat"], directory)
    check(got == 1 and b"no such folder" in err and not os.path.exists(os.path.join(directory, "nowhere")),
          f"--import -o into a missing folder: exit {got}, {err!r}")
    got, _, err = run(["--import", "dot.png", "-o", "."], directory)
    check(got != 0 and b"it is a folder" in err, f"--import -o a folder: exit {got}, {err!r}")
    got, _, err = run(["--check", "-o", "x.dat"], directory)
    check(got == 2 and b"--output" in err, f"--check with --output: exit {got}, {err!r}")
    check(not [n for n in os.listdir(directory) if n.startswith(".")],
          f"temporary files left: {os.listdir(directory)}")


def cells_of(rows):
    return [[c == "1" for c in row] for row in rows]


def drawn(size, ink, shapes):
    """A white SIZE x SIZE image with the rectangles (x0, y0, x1, y1), ends included, in INK."""
    white = (255, 255, 255, 255)
    return [[ink if any(x0 <= x <= x1 and y0 <= y <= y1 for x0, y0, x1, y1 in shapes) else white
             for x in range(size)] for y in range(size)]


T_ROWS = ["11111111"] + ["00011000"] * 7
# --import at the automatic threshold, trimmed: the image, the options, the pattern.
IMPORT_CASES = [
    # a T of strokes two pixels wide in a 64 x 64 image: a third of a cell or less
    ("thin T", drawn(64, (0, 0, 0, 255), [(12, 12, 51, 13), (31, 12, 32, 51)]), [], T_ROWS),
    ("grey T", drawn(64, (150, 150, 150, 255), [(12, 12, 51, 15), (30, 12, 33, 51)]), [], T_ROWS),
    ("bold T", drawn(64, (0, 0, 0, 255), [(8, 8, 55, 15), (26, 8, 37, 55)]), [], T_ROWS),
    # a wide bar is centred in a square: the middle rows
    ("wide bar", drawn(64, (0, 0, 0, 255), [(10, 30, 49, 37)]), [],
     ["00000000"] * 3 + ["11111111"] * 2 + ["00000000"] * 3),
    ("corner square", drawn(64, (0, 0, 0, 255), [(0, 0, 9, 9)]), [], ["11111111"] * 8),
    ("corner square, no trim", drawn(64, (0, 0, 0, 255), [(0, 0, 9, 9)]), ["--no-trim"],
     ["10000000"] + ["00000000"] * 7),
    ("thin T, light on dark", [[tuple(255 - c for c in p[:3]) + (255,) for p in row] for row in
                               drawn(64, (0, 0, 0, 255), [(12, 12, 51, 13), (31, 12, 32, 51)])],
     ["--invert"], T_ROWS),
    ("blank", drawn(16, (0, 0, 0, 255), []), [], ["00000000"] * 8),
]


def import_automatic(scratch):
    directory = os.path.join(scratch, "import-auto")
    os.mkdir(directory)
    for name, pixels, options, rows in IMPORT_CASES:
        file = name.replace(" ", "-").replace(",", "") + ".png"
        with open(os.path.join(directory, file), "wb") as f:
            f.write(png(len(pixels[0]), len(pixels), pixels))
        got, out, err = run(["--import", file] + options, directory)
        got_rows = ["".join("1" if c else "0" for c in r) for p in read_grids(out) for r in p]
        check(got == 0 and got_rows == rows, f"--import {name}: exit {got}, {err!r}, rows {got_rows}")
    got, out, _ = run(["--import", "thin-T.png", "--threshold=auto", "--trim"], directory)
    check(got == 0 and read_grids(out) == [cells_of(T_ROWS)], f"--import --threshold=auto --trim: exit {got}")
    for bad in [["--threshold", "bold"], ["--threshold", "256"], ["--trim=yes"], ["--no-trim=1"]]:
        got, out, err = run(["--import", "thin-T.png"] + bad, directory)
        check(got == 2 and out == b"", f"--import {bad}: exit {got}, {err!r}")
    # An empty or a full pattern is warned of, with a threshold that gives 3 to 60 cells
    # when there is one.
    thin_v = os.path.join(HERE, "..", "app", "pictures", "thin-v.png")
    for args, count, advice in [(["blank.png"], 0, b", and no --threshold gives it 3 to 60"),
                                (["corner-square.png"], 64, b", and no --threshold gives it 3 to 60"),
                                ([thin_v, "--threshold", "128"], 0, b"; try --threshold "),
                                (["corner-square-no-trim.png", "--no-trim"], 1, b"; try --threshold ")]:
        got, out, err = run(["--import"] + args, directory)
        warning = b"warning: " + args[0].encode() + b": the pattern has %d of 64 cells on" % count + advice
        check(got == 0 and len(read_grids(out)) == 1 and err.startswith(warning) and err.count(b"\n") == 1,
              f"--import {args}: exit {got}, {err!r}, not {warning!r}")
        if advice.startswith(b"; try"):
            tried = args[:-2] if "--threshold" in args else args
            got, out, err = run(["--import"] + tried + ["--threshold", err.split()[-1].decode()], directory)
            cells = sum(map(sum, read_grids(out)[0]))
            check(got == 0 and 3 <= cells <= 60 and err == b"", f"--import {tried} at the threshold to try: {cells} cells, {err!r}")
    # The thin T at the old fixed threshold loses its stem: why the default is automatic.
    got, out, _ = run(["--import", "thin-T.png", "--threshold", "128", "--no-trim"], directory)
    check(read_grids(out) != [cells_of(T_ROWS)], "--import of the thin T at 128 is already a T")


# --check of named files: the file, the exit code, the lines the report must hold, the
# count of warning lines.
CHECK_MORE_CASES = [
    ("incomplete.dat", grid_text(DIAGONAL) + grid_text(MIRROR[:4]), 1,
     ["warning: incomplete.dat: the last pattern (2) has only 4 of its 8 rows",
      "fewer than Number of Input patterns (3)"], 2),
    ("empty-and-twice.dat", grid_text(DIAGONAL) + grid_text(["00000000"] * 8) + grid_text(DIAGONAL), 0,
     ["note: empty-and-twice.dat, pattern 2 is empty", "note: empty-and-twice.dat, pattern 3 is "
      "the same as pattern 1"], 0),
    ("picture.dat", bytes(range(256)) * 4 + TWO, 1,
     ["warning: not a pattern file: picture.dat"], 1),
]


def check_more(scratch):
    directory = os.path.join(scratch, "check-named")
    os.mkdir(directory)
    for name, data, code, texts, warnings in CHECK_MORE_CASES:
        with open(os.path.join(directory, name), "wb") as f:
            f.write(data)
        got, out, _ = run(["--check", name, "--set", "patternCount=3"], directory)
        text = out.decode(errors="replace")
        found = [line for line in text.splitlines() if line.startswith("warning:")]
        check(got == code and len(found) == warnings and all(t in text for t in texts),
              f"--check {name}: exit {got}, expected {code}, {warnings} warnings holding {texts}\n{text}")
    # Two named files, neither of them the Run's: both reported, no anninn1.dat needed.
    got, out, _ = run(["--check", "empty-and-twice.dat", "incomplete.dat"], directory)
    check(got == 1 and b"empty-and-twice.dat: 3 patterns" in out and b"incomplete.dat: 2 patterns" in out
          and b"anninn1.dat" not in out, f"--check of two named files: exit {got}\n{out.decode()}")


def editor_failures(scratch):
    directory = os.path.join(scratch, "edit-failures")
    os.mkdir(directory)
    # A folder, or a file that cannot be read, is refused before anything is drawn.
    os.mkfifo(os.path.join(directory, "pipe.dat"))
    for name, reason in [(".", b".: not a plain file (a folder)"),
                         ("pipe.dat", b"pipe.dat: not a plain file (a named pipe)")]:
        got, out, err = run(["--headless", "--edit-patterns", name], directory, b" S")
        check(got == 1 and reason in err and out == b"", f"editor on {name}: exit {got}, {err!r}")
    os.unlink(os.path.join(directory, "pipe.dat"))
    # A save into a folder that does not exist: the reason, the drawing kept; leaving
    # then loses it and says so.
    for keys, code in [(b" S", 1), (b" S\x1bN", 1), (b" S\x1bY\x1bN", 1)]:
        got, out, err = run(["--headless", "--edit-patterns", "later/mine.dat"], directory, keys)
        check(got == code and b"later/mine.dat: not saved (no such folder)" in err and
              b"Left without saving." in out and not os.path.exists(os.path.join(directory, "later")),
              f"editor, failed save, keys {keys!r}: exit {got}, {out!r} {err!r}")
    # The save tried again once the folder is there.
    with open(os.path.join(directory, "errors.txt"), "wb") as errors:
        editor = subprocess.Popen([program, "--headless", "--edit-patterns", "later/mine.dat"],
                                  cwd=directory, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=errors)
        editor.stdin.write(b" S")
        editor.stdin.flush()
        for _ in range(200):
            with open(os.path.join(directory, "errors.txt"), "rb") as f:
                if b"not saved" in f.read():
                    break
            time.sleep(0.05)
        os.mkdir(os.path.join(directory, "later"))
        out, _ = editor.communicate(b"S\x1b", timeout=60)
    saved = os.path.join(directory, "later", "mine.dat")
    check(editor.returncode == 0 and os.path.exists(saved) and
          read_grids(open(saved, "rb").read()) == [cells(with_cells(EMPTY, (0, 0)))],
          f"editor, the save tried again: exit {editor.returncode}, {out!r}")
    # A file put in the place of the one being edited, holding no patterns, is not saved
    # over; the drawing stays, and leaving then loses it.
    with open(os.path.join(directory, "mine.dat"), "wb") as f:
        f.write(TWO)
    os.mkdir(os.path.join(directory, "waits"))
    editor = subprocess.Popen([program, "--headless", "--screenshots", "waits", "--edit-patterns", "mine.dat"],
                              cwd=directory, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE)
    for _ in range(400):
        if os.listdir(os.path.join(directory, "waits")):
            break
        time.sleep(0.05)
    with open(os.path.join(directory, "mine.dat"), "wb") as f:
        f.write(b"Notes typed meanwhile.\n")
    out, err = editor.communicate(b" S\x1bN", timeout=60)
    check(editor.returncode == 1 and open(os.path.join(directory, "mine.dat"), "rb").read() ==
          b"Notes typed meanwhile.\n" and b"mine.dat: not saved (it holds other data, not patterns)" in err,
          f"editor, the file replaced meanwhile: exit {editor.returncode}, {err!r}")
    # S shows "Saved" in light green on the status line.
    os.mkdir(os.path.join(directory, "shots"))
    run(["--headless", "--screenshots", "shots", "--edit-patterns", "green.dat"], directory, b" S")
    shots = sorted(os.listdir(os.path.join(directory, "shots")))
    last = png_pixels(os.path.join(directory, "shots", shots[-1]))[2]
    colours = {c for row in last[467:480] for c in row} - {0}
    check(10 in colours, f"editor: after S the status line has the colours {colours}, no light green")


def png_pixels(path):
    """The colour numbers of an indexed PNG as rows, and its width and height."""
    with open(path, "rb") as f:
        data = f.read()
    position, idat, header = 8, b"", None
    while position < len(data):
        (length,) = struct.unpack(">I", data[position:position + 4])
        kind = data[position + 4:position + 8]
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        position += 12 + length
    width, height, depth = header[0], header[1], header[2]
    stride = (width * depth + 7) // 8
    raw = zlib.decompress(idat)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - 1] if i else 0
            up, corner = previous[i], previous[i - 1] if i else 0
            if kind == 1:
                line[i] = (line[i] + left) % 256
            elif kind == 2:
                line[i] = (line[i] + up) % 256
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) % 256
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) % 256
        previous = line
        per = 8 // depth
        rows.append([(line[x // per] >> (8 - depth * (x % per + 1))) & ((1 << depth) - 1) for x in range(width)])
    return width, height, rows


def export(scratch):
    sheet = os.path.join(scratch, "letters.png")
    got, _, err = run(["--export", os.path.join(EXAMPLES, "letters", "anninn1.dat"), sheet], scratch)
    check(got == 0 and err == b"", f"--export: exit {got}, {err!r}")
    if not os.path.exists(GOLDEN_SHEET):
        check(False, f"--export: the golden picture {GOLDEN_SHEET} is missing")
        return
    if os.path.exists(sheet) and png_pixels(sheet) != png_pixels(GOLDEN_SHEET):
        kept = os.path.join(tempfile.gettempdir(), os.path.basename(program) + "-export-letters.png")
        shutil.copy(sheet, kept)
        check(False, f"--export: the picture differs from {GOLDEN_SHEET}; it is kept as {kept}")
    got, _, _ = run(["--export", os.path.join(EXAMPLES, "letters", "anninn1.dat")], scratch)
    check(got == 2, f"--export without a picture to write: exit {got}")
    got, out, err = run(["--export", os.path.join(EXAMPLES, "letters", "anninn1.dat"), "nowhere/x.png"], scratch)
    check(got == 1 and out == b"" and b"Runtime error 2 at writing nowhere/x.png (no such folder)." in err,
          f"--export into a missing folder: exit {got}, {out!r} {err!r}")
    # Beyond the largest picture it draws, --export refuses, reading no further.
    many = os.path.join(scratch, "many.dat")
    with open(many, "wb") as f:
        f.write(TWO * 2049)
    got, _, err = run(["--export", many, os.path.join(scratch, "many.png")], scratch)
    check(got == 1 and b"more than 4096 patterns" in err and not os.path.exists(os.path.join(scratch, "many.png")),
          f"--export of 4098 patterns: exit {got}, {err!r}")


def cells(rows):
    return [[c == "1" for c in row] for row in rows]


EMPTY = ["00000000"] * 8
RIGHT, DOWN, LEFT, UP, PGUP, PGDN = b"\0M", b"\0P", b"\0K", b"\0H", b"\0I", b"\0Q"


def with_cells(rows, *places):
    rows = list(rows)
    for r, c in places:
        rows[r] = rows[r][:c] + ("0" if rows[r][c] == "1" else "1") + rows[r][c + 1:]
    return rows


# The editor, headless: the file before (None: none), the keys, the exit code, the
# patterns of the file after (None: no file), a text the console must show.
EDITOR_CASES = [
    ("draw two and save", None, b" " + RIGHT + b" " + DOWN + b" N" + DOWN + b" " + RIGHT + b" S", 0,
     [with_cells(EMPTY, (0, 0), (0, 1), (1, 1)), with_cells(EMPTY, (2, 1), (2, 2))], None),
    ("unsaved asks, the end of input leaves", None, b" \x1b", 1, None, "Left without saving."),
    ("escape at the question goes back", None, b" \x1b\x1bS", 0, [with_cells(EMPTY, (0, 0))], None),
    ("Y at the question saves", None, b" \x1by", 0, [with_cells(EMPTY, (0, 0))], "Saved"),
    ("N at the question leaves", TWO, b"X\x1bN", 0, [DIAGONAL, MIRROR], "Left without saving."),
    ("nothing changed leaves at once", None, b"\x1b", 0, None, None),
    ("delete", TWO, b"DS", 0, [MIRROR], None),
    ("delete the only pattern clears it", grid_text(DIAGONAL), b"DS", 0, [EMPTY], None),
    ("copy and move later", TWO, b"C>S", 0, [DIAGONAL, MIRROR, DIAGONAL], None),
    ("move earlier at the first does nothing", TWO, b"<S", 0, [DIAGONAL, MIRROR], None),
    ("invert, undo, clear", TWO, b"IUXS", 0, [EMPTY, MIRROR], None),
    ("undo back to the file", TWO, b"N C I " + b"U" * 6 + b"\x1b", 0, [DIAGONAL, MIRROR], None),
    ("right across the edge", TWO, RIGHT * 8 + b" S", 0, [DIAGONAL, with_cells(MIRROR, (0, 0))], None),
    ("up across the edge", TWO, RIGHT * 8 + UP + b" " + UP * 9 + b"S", 0,
     [with_cells(DIAGONAL, (7, 0)), MIRROR], None),
    ("left and down stop at the ends", TWO, LEFT + b" " + DOWN * 20 + b" S", 0,
     [with_cells(DIAGONAL, (0, 0)), with_cells(MIRROR, (7, 0))], None),
    ("pages", grid_text(EMPTY) * 10, PGDN + b" " + PGUP + b" " + PGDN + PGDN + b" S", 0,
     [with_cells(EMPTY, (0, 0))] + [EMPTY] * 7 + [with_cells(EMPTY, (0, 0))] * 2, None),
]


def editor(scratch):
    for name, before, keys, code, after, console in EDITOR_CASES:
        directory = os.path.join(scratch, "edit-" + name.replace(" ", "-").replace(",", ""))
        os.mkdir(directory)
        path = os.path.join(directory, "mine.dat")
        if before is not None:
            with open(path, "wb") as f:
                f.write(before)
        got, out, err = run(["--headless", "--edit-patterns", "mine.dat"], directory, keys)
        check(got == code, f"editor, {name}: exit code {got}, expected {code}; {out!r} {err!r}")
        if console:
            check(console.encode() in out, f"editor, {name}: no {console!r} in {out!r}")
        check(sorted(os.listdir(directory)) == ([] if after is None and before is None else ["mine.dat"]),
              f"editor, {name}: the directory holds {os.listdir(directory)}")
        if after is None:
            continue
        with open(path, "rb") as f:
            saved = f.read()
        check(read_grids(saved) == [cells(p) for p in after],
              f"editor, {name}: the file holds\n{saved.decode(errors='replace')}")

    # The screens: a cell turned on shows black in pattern 1's grid; the question before
    # leaving stands in light red in the status line, where the status was yellow.
    directory = os.path.join(scratch, "edit-screens")
    os.mkdir(directory)
    run(["--headless", "--screenshots", "shots", "--edit-patterns", "mine.dat"], directory, b" \x1b")
    shots = sorted(os.listdir(os.path.join(directory, "shots")))
    check(len(shots) == 3, f"editor screens: {shots}, expected the empty grid, the cell, the question")
    if len(shots) == 3:
        first, toggled, asking = (png_pixels(os.path.join(directory, "shots", n))[2] for n in shots)
        cell = [(x, y) for y in range(42, 53) for x in range(20, 31)]  # inside the cursor
        check(all(first[y][x] == 15 for x, y in cell) and all(toggled[y][x] == 0 for x, y in cell),
              "editor screens: the first cell of pattern 1 is not white, then black")
        status = lambda picture: {c for row in picture[467:480] for c in row} - {0}
        check(status(toggled) == {14} and status(asking) == {12},
              f"editor screens: status colours {status(toggled)} then {status(asking)}")
    got, _, err = run(["--batch", "--check"], scratch)
    check(got == 2 and b"--batch" in err, f"--batch with a pattern tool: exit {got}, {err!r}")

    # What the editor saved, a Run reads back as drawn.
    directory = os.path.join(scratch, "edit-draw-two-and-save")
    shutil.copy(os.path.join(directory, "mine.dat"), os.path.join(directory, "anninn1.dat"))
    shutil.copy(os.path.join(directory, "mine.dat"), os.path.join(directory, "anntest1.dat"))
    got, out, _ = run(["--check", "--set", "patternCount=2"], directory)
    check(got == 0 and first_picture(out.decode()) == EDITOR_CASES[0][4][0],
          f"the editor's file read back: exit {got}\n{out.decode()}")
    got, out, _ = run(["--batch", "--set", "patternCount=2"], directory)
    check(got == 0, f"a Run on the editor's file: exit {got}")


# The writers' rule: the command, the file it must leave as it is, one of those made
# before it runs (the letters' files, their sheet, a note, a lesson plan, a recording, a
# link and a screenshot's name that stand for a Run's file). Each exits 1, names the file,
# and the Run does not start.
SWEEP = ["--sweep", "learningRate=0.01:0.02:0.01", "--sweep", "neighbourY=2:3:1"]
WRITER_CASES = [
    (["--export", "anninn1.dat", "anninn1.dat"], "anninn1.dat"),
    (["--export", "sheet.png", "anninn1.dat"], "anninn1.dat"),
    (["--export", "anninn1.dat", "notes.txt"], "notes.txt"),
    (["--export", "anninn1.dat", "link.png"], "link.png"),
    (["--import", "sheet.png", "-o", "notes.txt"], "notes.txt"),
    (["--import", "sheet.png", "--output", "./sheet.png"], "sheet.png"),
    (["--noisy", "anninn1.dat", "--flip", "0", "--seed", "1", "-o", "anninn1.dat"], "anninn1.dat"),
    (["--noisy", "anninn1.dat", "--flip", "0", "--seed", "1", "-o", "sheet.png"], "sheet.png"),
    (["--report", "anninn1.dat"], "anninn1.dat"),
    (["--report", "plan.html"], "plan.html"),
    (["--batch", "--report", "sheet.png"], "sheet.png"),
    (["--sweep-png", "anninn1.dat"] + SWEEP, "anninn1.dat"),
    (["--sweep-png", "notes.txt"] + SWEEP, "notes.txt"),
    (["--batch", "--gif", "anntest1.dat"], "anntest1.dat"),
    (["--batch", "--gif", "sheet.png"], "sheet.png"),
    (["--batch", "--record", "anninn1.dat"], "anninn1.dat"),
    (["--batch", "--record", "link.png"], "link.png"),
    (["--batch", "--record", "notes.txt"], "notes.txt"),
    (["--batch", "--record", "rec"], "rec.args"),
    (["--batch", "--screenshots", "shots"], "shots/0001.png"),
    (["--replay", "keys", "--gif", "keys"], "keys"),
    (["--replay", "keys", "--gif", "keys.args"], "keys.args"),
    (["--batch", "--gif", "empty.gif", "--record", "./empty.gif"], "empty.gif"),
    (["--fix-line-ends", "sheet.png"], "sheet.png"),
    (["--fix-line-ends", "plan.html"], "plan.html"),
    (["--headless", "--edit-patterns", "notes.txt"], "notes.txt"),
]


def writer_rule(scratch):
    for number, (args, kept) in enumerate(WRITER_CASES):
        directory = os.path.join(scratch, f"writer-{number}")
        shutil.copytree(os.path.join(EXAMPLES, "letters"), directory)
        run(["--export", "anninn1.dat", "sheet.png"], directory)
        fixtures = {"notes.txt": b"Bring the letters on Monday.\n",
                    "plan.html": b"<!DOCTYPE html>\n<html><p>Lesson plan</p></html>\n",
                    "keys": b"\x1b", "keys.args": b"--set=patternCount=8\n", "rec": b"", "empty.gif": b"",
                    "rec.args": b"--gif=/tmp/anything\n"}
        for name, data in fixtures.items():
            with open(os.path.join(directory, name), "wb") as f:
                f.write(data)
        os.symlink("anninn1.dat", os.path.join(directory, "link.png"))
        os.mkdir(os.path.join(directory, "shots"))
        os.symlink("../anntest1.dat", os.path.join(directory, "shots", "0001.png"))
        before = {n: open(os.path.join(directory, n), "rb").read()
                  for n in ["anninn1.dat", "anntest1.dat", kept]}
        got, _, err = run(args, directory, b"\x1b")
        after = {n: open(os.path.join(directory, n), "rb").read() for n in before}
        named = any(kept.encode() + said in err for said in (b": not written: ", b": not fixed: ",
                                                             b": not a pattern file"))
        check(got == 1 and before == after and named and b"left as it was" in err
              and not os.path.exists(os.path.join(directory, "annout1.dat")),
              f"{args}: exit {got}, {kept} {'kept' if before == after else 'changed'}, {err!r}")


# Every reader against what is no plain file, and the pattern readers against a file that
# holds no patterns: the input, what the refusal says. Nothing is read from a pipe or a
# device (the command would wait for ever), nothing is written.
READERS = [["--check", "{}"], ["--noisy", "{}", "--flip", "0", "--seed", "1", "-o", "anntest1.dat"],
           ["--export", "{}", "out.png"], ["--headless", "--edit-patterns", "{}"], ["--import", "{}"],
           ["--replay", "{}"], ["--fix-line-ends", "{}"]]
READER_INPUTS = [("folder", b"not a plain file (a folder)"), ("pipe", b"not a plain file (a named pipe)"),
                 ("/dev/zero", b"not a plain file (a device)")]
PATTERN_READER_INPUTS = [("binary.dat", b"not a pattern file (", READERS[1:4]),
                         ("empty.dat", b"the file is empty", READERS[1:3])]


def readers_plain(scratch):
    directory = os.path.join(scratch, "readers")
    os.mkdir(directory)
    os.mkdir(os.path.join(directory, "folder"))
    os.mkfifo(os.path.join(directory, "pipe"))
    with open(os.path.join(directory, "binary.dat"), "wb") as f:
        f.write(bytes(range(256)) * 8)
    open(os.path.join(directory, "empty.dat"), "wb").close()
    with open(os.path.join(directory, "anntest1.dat"), "wb") as f:
        f.write(TWO)
    cases = [(reader, name, said) for reader in READERS for name, said in READER_INPUTS]
    cases += [(reader, name, said) for name, said, readers in PATTERN_READER_INPUTS for reader in readers]
    for reader, name, said in cases:
        args = [word.format(name) for word in reader]
        got, out, err = run(args, directory, b"S\x1b")
        check(got == 1 and name.encode() in err and said in err and open(os.path.join(directory, "anntest1.dat"),
              "rb").read() == TWO and not os.path.exists(os.path.join(directory, "out.png")),
              f"{args}: exit {got}, {err!r}")


def full_disk(scratch):
    """Standard output or a session's file on a full disk: named, and a failure."""
    directory = os.path.join(scratch, "full")
    shutil.copytree(os.path.join(EXAMPLES, "letters"), directory)
    for args in [["--check"], ["--help"], ["--version"],
                 ["--noisy", "anninn1.dat", "--flip", "0", "--seed", "1"]]:
        with open("/dev/full", "wb") as full:
            done = subprocess.run([program] + args, cwd=directory, stdout=full, stderr=subprocess.PIPE,
                                  timeout=60)
        check(done.returncode == 1 and (b"standard output could not be written" in done.stderr or
                                        b"Runtime error 101" in done.stderr),
              f"{args} > /dev/full: exit {done.returncode}, {done.stderr!r}")
    got, _, err = run(["--batch", "--gif", "/dev/full"], directory)
    check(got == 1 and b"the animated picture /dev/full could not be written" in err,
          f"--gif /dev/full: exit {got}, {err!r}")
    got, _, err = run(["--batch", "--record", "/dev/full"], directory)
    check(got == 1 and b"/dev/full: not written: it is a device" in err and not os.path.exists("/dev/full.args"),
          f"--record /dev/full: exit {got}, {err!r}")


def killed_fixing(scratch):
    """--fix-line-ends stopped by a signal while it writes: no temporary file stays."""
    import signal
    directory = os.path.join(scratch, "killed")
    os.mkdir(directory)
    big = os.path.join(directory, "big.dat")
    data = b"01010101\n" * (12 << 20)
    with open(big, "wb") as f:
        f.write(data)
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        fixing = subprocess.Popen([program, "--fix-line-ends", "big.dat"], cwd=directory,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                  preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
        seen = False
        while fixing.poll() is None and not seen:
            seen = any(n.startswith(".big.dat.") for n in os.listdir(directory))
        if seen:
            fixing.send_signal(number)
        fixing.wait(timeout=60)
        left = [n for n in os.listdir(directory) if n != "big.dat"]
        check(seen and fixing.returncode == -number and left == [] and os.path.getsize(big) == len(data),
              f"--fix-line-ends and {number.name}: seen {seen}, exit {fixing.returncode}, left {left}")


def main():
    scratch = tempfile.mkdtemp()
    try:
        for part in (check_table, check_more, batch_warnings, noisy, images, import_automatic, output,
                     line_ends, export, editor, editor_failures, writer_rule, readers_plain, full_disk,
                     killed_fixing):
            part(scratch)
    finally:
        shutil.rmtree(scratch)
    for failure in failures:
        print("FAIL", failure)
    print(f"{'ok' if not failures else 'FAILED'}: pattern tools of {os.path.basename(program)}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
