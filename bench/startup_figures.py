#!/usr/bin/python3
"""The start-up figures of docs/performance.md, from bench/run.sh's own output.

    bench/startup_figures.py BUILD_DIR [--calls N] [--runs N] [--page docs/performance.md]
    bench/startup_figures.py --check docs/performance.md

The first form calls bench/run.sh BUILD_DIR CALLS times (3 by default; --runs
goes to its timer), prints what each call printed, and with --page writes
into that page, between its two marker lines, the command, the date, the
load average, the spread of the ratios over the calls and every call's
timing lines as the timer printed them. --check reads that block back and
fails (status 1) when a ratio is not the quotient of the medians printed
with it or the spread is not that of the calls: the figures are the
benchmark's, not edited by hand.
"""
import argparse
import datetime
import os
import re
import subprocess
import sys

BEGIN = "<!-- start-up figures from bench/startup_figures.py: begin -->"
END = "<!-- start-up figures from bench/startup_figures.py: end -->"
DECKS = {"c": "deck C (1000 passes)", "reference": "reference deck (31 passes)"}
ROW = re.compile(r"^(program|floor)\s+([\d.]+)\s+([\d.]+)\s+([\d.]+)\s+([\d.]+)\s+(\d+)$")
RATIO = re.compile(r"^ratio program/floor: wall ([\d.]+), cpu ([\d.]+)$")


def calls_of(lines):
    """[(deck, {who: (median, cpu)}, (wall ratio, cpu ratio))] in order."""
    found, deck, rows = [], None, {}
    for line in lines:
        line = line.strip()
        if line.startswith("=== deck "):
            deck, rows = line.split()[2].rstrip(":"), {}
        elif m := ROW.match(line):
            rows[m[1]] = (float(m[2]), float(m[5]))
        elif (m := RATIO.match(line)) and deck:
            found.append((deck, rows, (float(m[1]), float(m[2]))))
    return found


def spread(found, deck, k):
    values = [r[k] for d, _, r in found if d == deck]
    return f"{min(values):.3f} to {max(values):.3f}" if values else "-"


def table(found):
    out = ["| deck | wall ratio to the floor | CPU ratio to the floor |", "|---|---|---|"]
    for deck, title in DECKS.items():
        out.append(f"| {title} | {spread(found, deck, 0)} | {spread(found, deck, 1)} |")
    return out


def measure(args):
    here = os.path.dirname(os.path.abspath(__file__))
    load = os.getloadavg()[0]
    stamp = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    outputs = []
    for _ in range(args.calls):
        extra = ["--runs", str(args.runs)] if args.runs else []
        run = subprocess.run([os.path.join(here, "run.sh"), args.build] + extra,
                             check=True, capture_output=True, text=True)
        sys.stdout.write(run.stdout)
        outputs.append([l for l in run.stdout.splitlines() if l.strip()])
    found = calls_of(l for o in outputs for l in o)
    runs = f" --runs {args.runs}" if args.runs else ""
    block = [f"`bench/startup_figures.py BUILD --calls {args.calls}{runs}`, {stamp}, "
             f"load average {load:.1f} at the start; the spread over the {args.calls} calls:", ""]
    block += table(found) + ["", "Each call's timing lines (times in microseconds):", ""]
    for o in outputs:
        block += ["    " + l for l in o if l.startswith(("===", "command", "program", "floor", "ratio"))]
        block.append("")
    return block[:-1]


def check(page):
    text = open(page, encoding="utf-8").read()
    i, j = text.find(BEGIN), text.find(END)
    if i < 0 or j < i:
        return [f"{page} lacks the lines {BEGIN} and {END}"]
    lines = text[i + len(BEGIN):j].splitlines()
    found = calls_of(lines)
    bad = [] if found else ["the block holds no benchmark call"]
    for deck, rows, (wall, cpu) in found:
        if set(rows) != {"program", "floor"}:
            bad.append(f"deck {deck}: a call without both median lines")
            continue
        for name, printed, k in (("wall", wall, 0), ("cpu", cpu, 1)):
            quotient = rows["program"][k] / rows["floor"][k]
            if abs(quotient - printed) > 0.0005 + 1e-9:
                bad.append(f"deck {deck}: {name} ratio {printed} is not {quotient:.4f}, the quotient of its medians")
    for row in table(found)[2:]:
        if row not in lines:
            bad.append(f"the spread is not that of the calls: expected the row {row}")
    return bad


def main():
    p = argparse.ArgumentParser()
    p.add_argument("build", nargs="?")
    p.add_argument("--calls", type=int, default=3)
    p.add_argument("--runs", type=int, default=0)
    p.add_argument("--page", "--readme", dest="page")
    p.add_argument("--check")
    args = p.parse_args()
    if args.check:
        bad = check(args.check)
        for b in bad:
            print("startup_figures.py:", b, file=sys.stderr)
        return 1 if bad else 0
    if not args.build or args.calls < 1:
        p.error("BUILD_DIR and a positive --calls are needed")
    block = measure(args)
    if args.page:
        text = open(args.page, encoding="utf-8").read()
        i, j = text.find(BEGIN), text.find(END)
        if i < 0 or j < i:
            raise SystemExit(f"startup_figures.py: {args.page} lacks the lines {BEGIN} and {END}")
        text = text[:i + len(BEGIN)] + "\n" + "\n".join(block) + "\n" + text[j:]
        open(args.page, "w", encoding="utf-8").write(text)
    return 0


sys.exit(main())
