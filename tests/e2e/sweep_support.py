"""What the sweep's end-to-end tests share: the program under test, the failures found,
a fresh copy of the letters example, and a small sweep's settings."""
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(HERE, "..", "..", "examples")
program = os.path.abspath(sys.argv[1])
name = os.path.basename(program)
failures = []
# Few patterns and epochs: a Run takes a few hundredths of a second.
BASE = ["--set", "patternCount=8", "--set", "net2Epochs=5"]


def check(condition, text):
    if not condition:
        failures.append(text)


def letters_folder():
    folder = tempfile.mkdtemp(prefix="zorvane-sweep-test-")
    for file in ("anninn1.dat", "anntest1.dat"):
        shutil.copy(os.path.join(EXAMPLES, "letters", file), folder)
    return folder


def finish():
    for failure in failures:
        print(f"{name}: {failure}")
    sys.exit(1 if failures else 0)
