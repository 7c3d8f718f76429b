#!/usr/bin/python3
"""The Monte Carlo draws of vaultmix-sweep against scipy.stats.

    sampling_check.py --sweep BUILD/vaultmix-sweep [--keep DIR]

Runs studies of one deck (in a temporary directory, or DIR with --keep)
and checks the values in their CSV rows:

- a Latin hypercube (--sampling lhs) of N cases: for each of uniform,
  normal, triangular, lognormal and truncnormal, the cumulative
  probabilities F(x) of the N drawn values, by scipy.stats, fall one in
  each of the N strata [k/N, (k+1)/N); a choice of three values takes each
  value in N/3 cases, rounded up or down;
- random sampling of 20,000 cases: each distribution's sample mean and
  standard deviation lie within four standard errors of scipy.stats's mean
  and standard deviation, a choice's frequencies within four of 1/3.

The seeds are fixed, so the outcome is too. Exits 1 when a check fails,
77 when numpy or scipy is missing.
"""

import argparse
import csv
import math
import os
import subprocess
import sys
import tempfile

try:
    import numpy as np
    from scipy import stats
except ImportError as missing:
    print(f"sampling_check.py: {missing}; skipped", file=sys.stderr)
    sys.exit(77)

DECK = "sampling check\n50000.0 1.01E5 30.0 273.15\ntitle\n300.0 1.3E-3 1.25E6\n"

# Deck variable, the sweep's DIST and the same distribution in scipy.stats.
DRAWS = [
    ("VPS", "uniform:200:400", stats.uniform(loc=200.0, scale=200.0)),
    ("TCONT", "normal:30:3", stats.norm(loc=30.0, scale=3.0)),
    ("UPS", "triangular:1.1e6:1.25e6:1.3e6",
     stats.triang(c=0.75, loc=1.1e6, scale=2e5)),
    ("VCONT", "lognormal:50000:1.2",
     stats.lognorm(s=math.log(1.2), scale=50000.0)),
    ("PCONT", "truncnormal:1e5:1e4:9e4:1.3e5",
     stats.truncnorm(-1.0, 3.0, loc=1e5, scale=1e4)),
]
CHOICE = ("VSPPS", "choice:0.00125,0.0013,0.00135", [0.00125, 0.0013, 0.00135])


def run_study(sweep, directory, samples, seed, sampling):
    """The study's drawn columns, as floats, by variable."""
    out = os.path.join(directory, f"{sampling}.csv")
    args = [sweep, "--samples", str(samples), "--seed", str(seed), "--sampling", sampling, "-o", out,
            os.path.join(directory, "deck.dat")]
    args += [f"{name}={dist}" for name, dist, _ in DRAWS] + [f"{CHOICE[0]}={CHOICE[1]}"]
    done = subprocess.run(args, stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        raise SystemExit(f"sampling_check.py: {' '.join(args)} exited {done.returncode}:\n{done.stderr}")
    with open(out, newline="", encoding="utf-8") as f:
        rows = list(csv.DictReader(f))
    if len(rows) != samples:
        raise SystemExit(f"sampling_check.py: {len(rows)} rows, not {samples}")
    names = [name for name, _, _ in DRAWS] + [CHOICE[0]]
    return {name: np.array([float(r[name]) for r in rows]) for name in names}


def choice_counts(values):
    return [int(np.sum(values == v)) for v in CHOICE[2]]


def check_strata(columns, n):
    """Failures of the Latin hypercube: a stratum taken twice or never."""
    failures = []
    for name, dist, law in DRAWS:
        strata = np.floor(law.cdf(columns[name]) * n).astype(np.int64)
        taken = np.bincount(np.clip(strata, 0, n - 1), minlength=n)
        empty, twice = int(np.sum(taken == 0)), int(np.sum(taken > 1))
        print(f"lhs    {name:6} {dist:32} {n} strata: {empty} empty, {twice} taken twice")
        if empty or twice:
            failures.append(f"{name}={dist}: {empty} strata empty, {twice} taken twice")
    counts = choice_counts(columns[CHOICE[0]])
    print(f"lhs    {CHOICE[0]:6} {CHOICE[1]:32} counts {counts}")
    if sorted(counts) != sorted([n // 3 + (k < n % 3) for k in range(3)]):
        failures.append(f"{CHOICE[0]}={CHOICE[1]}: counts {counts} of {n}")
    return failures


def check_moments(columns, n):
    """Failures of random sampling: a mean, SD or frequency four standard errors out."""
    failures = []
    for name, dist, law in DRAWS:
        x = columns[name]
        mean, var, _, kurt = (float(m) for m in law.stats(moments="mvsk"))
        sd = math.sqrt(var)
        se_mean = sd / math.sqrt(n)
        # The sample SD's standard error from the fourth moment.
        se_sd = math.sqrt((kurt + 2.0) * var * var / n) / (2.0 * sd)
        z_mean = (x.mean() - mean) / se_mean
        z_sd = (x.std(ddof=1) - sd) / se_sd
        print(f"random {name:6} {dist:32} mean {x.mean():.6g} ({z_mean:+.2f} SE), SD {x.std(ddof=1):.6g} "
              f"({z_sd:+.2f} SE); scipy {mean:.6g}, {sd:.6g}")
        if abs(z_mean) > 4.0 or abs(z_sd) > 4.0:
            failures.append(f"{name}={dist}: mean {z_mean:+.2f} SE, SD {z_sd:+.2f} SE from scipy's")
    counts = choice_counts(columns[CHOICE[0]])
    se = math.sqrt(n * (1.0 / 3.0) * (2.0 / 3.0))
    z = [(c - n / 3.0) / se for c in counts]
    print(f"random {CHOICE[0]:6} {CHOICE[1]:32} counts {counts} ({', '.join(f'{v:+.2f}' for v in z)} SE)")
    if sum(counts) != n or max(abs(v) for v in z) > 4.0:
        failures.append(f"{CHOICE[0]}={CHOICE[1]}: counts {counts} of {n}")
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--sweep", required=True, help="the vaultmix-sweep binary")
    parser.add_argument("--keep", help="write the deck and CSV files here")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as scratch:
        directory = args.keep or scratch
        os.makedirs(directory, exist_ok=True)
        with open(os.path.join(directory, "deck.dat"), "w", encoding="utf-8") as f:
            f.write(DECK)
        failures = check_strata(run_study(args.sweep, directory, 1000, 7, "lhs"), 1000)
        failures += check_moments(run_study(args.sweep, directory, 20000, 2024, "random"), 20000)
    for failure in failures:
        print(f"sampling_check.py: {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
