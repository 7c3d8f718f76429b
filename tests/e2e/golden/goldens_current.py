#!/usr/bin/python3
# Makes every golden transcript here again from reference_model.py and the
# deck beside it, and fails (status 1) when a report (.out) or console
# (.console) file differs from the fresh one by a byte, or a deck has no
# transcript. The decks use only the plain forms read here: values between
# blanks and commas, an exponent with E, D or a sign alone.
#   /usr/bin/python3 goldens_current.py [GOLDEN_DIR]
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
NUMBER = re.compile(r"([+-]?(?:\d+\.?\d*|\.\d+))(?:[EeDd]([+-]?\d+)|([+-]\d+))?")


def deck_values(path):
    """The seven deck values of a golden deck, as the model's arguments: a
    title line, a group of four, a title line, a group of three; a group
    may go on over lines, and the rest of its last line is passed over."""
    with open(path, encoding="latin-1") as f:
        lines = iter(enumerate(f.read().splitlines(), start=1))
    values = []
    for count in (4, 3):
        next(lines)  # the title
        group = []
        while len(group) < count:
            number, line = next(lines)
            for word in [w for w in re.split(r"[ \t,]+", line.strip()) if w][:count - len(group)]:
                m = NUMBER.fullmatch(word)
                if m is None:
                    raise ValueError(f"{path} line {number}: {word!r} is not a form read here")
                exponent = m.group(2) or m.group(3)
                group.append(m.group(1) + ("e" + exponent if exponent else ""))
        values += group
    return values


def main():
    golden = sys.argv[1] if len(sys.argv) > 1 else HERE
    model = os.path.join(HERE, "reference_model.py")
    decks = sorted(n[:-4] for n in os.listdir(golden) if n.endswith(".dat"))
    if not decks:
        sys.exit(f"goldens_current.py: no decks in {golden}")
    failures = 0
    with tempfile.TemporaryDirectory() as scratch:
        for name in decks:
            report, console = (os.path.join(scratch, name + ext) for ext in (".out", ".console"))
            values = deck_values(os.path.join(golden, name + ".dat"))
            subprocess.run([sys.executable, model, *values, report, console], check=True)
            for fresh in (report, console):
                kept = os.path.join(golden, os.path.basename(fresh))
                if not os.path.exists(kept):
                    print(f"{name}: no {os.path.basename(kept)}")
                    failures += 1
                elif open(fresh, "rb").read() != open(kept, "rb").read():
                    print(f"{name}: {os.path.basename(kept)} differs from the model's "
                          f"(deck values {' '.join(values)})")
                    failures += 1
    print(f"{len(decks)} decks, {failures} transcript(s) differing")
    sys.exit(1 if failures else 0)


main()
