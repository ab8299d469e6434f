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
    got, out, _ = run(["--check"], directory)
    check(got == 2 and b"Runtime error 2 at opening anninn1.dat for reading (file not found)."
          in out, f"--check without files: exit {got}, {out!r}")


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
    check(got == 2 and out == b"" and b"missing.dat" in err, f"--noisy of a missing file: {got} {err!r}")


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
        check(got == 0 and err == b"", f"--import {options}: exit {got}, {err!r}")
        expected = [model_pattern(*made[n], threshold, invert) for n in names]
        check(read_grids(out) == expected, f"--import {options}: the cells differ from the area rule")

    with open(os.path.join(directory, "text.png"), "wb") as f:
        f.write(b"0000000011111111\r\n")
    with open(os.path.join(directory, "cut.png"), "wb") as f:
        f.write(png(*made["blocks.png"])[:60])
    # A chunk that declares nearly 2 GB in a file of a hundred bytes: refused at once,
    # without libpng asking for the memory it declares.
    whole = png(*made["blocks.png"])
    with open(os.path.join(directory, "huge-chunk.png"), "wb") as f:
        f.write(whole[:33] + struct.pack(">I", 0x73737373) + b"sBIG" + whole[33:])
    for bad, reason in [("missing.png", b"cannot be opened"), ("text.png", b"not a PNG image"),
                        ("cut.png", b"damaged or truncated"),
                        ("huge-chunk.png", b"a chunk runs past the end of the file")]:
        got, out, err = run(["--import", "blocks.png", bad], directory)
        check(got != 0 and out == b"" and bad.encode() in err and reason in err,
              f"--import of {bad}: exit {got}, standard output {out[:20]!r}, {err!r}")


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


def main():
    scratch = tempfile.mkdtemp()
    try:
        for part in (check_table, batch_warnings, noisy, images, export, editor):
            part(scratch)
    finally:
        shutil.rmtree(scratch)
    for failure in failures:
        print("FAIL", failure)
    print(f"{'ok' if not failures else 'FAILED'}: pattern tools of {os.path.basename(program)}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
