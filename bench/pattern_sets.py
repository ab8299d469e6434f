"""The pattern sets the speed measurements and the yardstick's test run on: the letters
example for 8 patterns, random grids from a fixed seed for any other count, so that every
measurement of a count runs the same patterns."""
import random
from pathlib import Path

LETTERS = Path(__file__).resolve().parent.parent / "examples" / "letters"
NAMES = ("anninn1.dat", "anntest1.dat")
SEED = 21
# Share of the cells that are on in a random grid.
DENSITY = 0.3


def random_grids(count, rng):
    rows = ("".join("1" if rng.random() < DENSITY else "0" for _ in range(8))
            for _ in range(8 * count))
    return "".join(row + "\r\n" for row in rows).encode()


def write_pattern_set(folder, count):
    """The training and test files of `count` patterns into `folder`."""
    folder = Path(folder)
    if count == 8:
        for name in NAMES:
            (folder / name).write_bytes((LETTERS / name).read_bytes())
        return
    rng = random.Random(SEED * 100003 + count)
    for name in NAMES:
        (folder / name).write_bytes(random_grids(count, rng))
