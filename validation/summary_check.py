#!/usr/bin/python3
"""The Monte Carlo summary of vaultmix-sweep (--summary FILE.json) against
figures made again from its CSV with numpy and scipy: mean, sample standard
deviation and numpy.percentile's default percentiles of every output,
Pearson's and Spearman's correlations, the partial and standardised rank
regression coefficients and R^2, and Wilks' orders and bounds against the
binomial confidence (59 cases for the first one-sided 95/95 order, 93 for
the second and for the first two-sided one).

    summary_check.py --sweep PATH/vaultmix-sweep

Exit status 0 when every figure agrees, 1 naming those that do not, 77
(skipped) without numpy and scipy.
"""
import argparse
import csv
import json
import os
import subprocess
import sys
import tempfile

try:
    import numpy as np
    from scipy import stats
except ImportError:
    print("summary_check: numpy and scipy are needed (Debian python3-numpy, python3-scipy)")
    sys.exit(77)

DECK = """Containment with air and vapour, primary system liquid
50000.0 1.01E5 30.0 273.15
Primary system: volume, specific volume, specific internal energy
300.0 1.3E-3 1.25E6
"""
DRAWS = ["VPS=uniform:100:1700", "TCONT=normal:30:5", "UPS=uniform:1.2e6:1.3e6", "VSPPS=uniform:1.3e-3:1.5e-3"]
OUTPUTS = ["TFIN", "PTFIN", "PVFIN", "PAFIN"]
CORRELATED = ["TFIN", "PTFIN"]
MOMENT_TOLERANCE = 1e-12
CORRELATION_TOLERANCE = 1e-9

faults = []
bounds_given = []  # the studies whose bound was compared


def check(what, got, want, tolerance):
    if got is None or want is None or not np.isfinite(want):
        if not (got is None and (want is None or not np.isfinite(want))):
            faults.append(f"{what}: {got} against {want}")
        return
    if abs(got - want) > tolerance * max(abs(want), 1.0 if tolerance > MOMENT_TOLERANCE else abs(want)):
        faults.append(f"{what}: {got!r} against {want!r}")


def run(sweep, folder, args):
    subprocess.run([sweep] + args, cwd=folder, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def wilks_order(n, coverage, confidence, two_sided):
    """The largest order whose bound holds, from scipy's binomial law: the
    r-th largest bounds the coverage quantile when at least r samples lie
    above it; a two-sided pair of r-th values needs 2 r outside."""
    need = 2 if two_sided else 1
    r = np.arange(1, n // need + 1)
    holds = stats.binom.sf(need * r - 1, n, 1.0 - coverage) >= confidence
    return int(np.argmin(holds)) if not holds.all() else len(r)


def fewest_cases(order, coverage, confidence, two_sided):
    low, high = 0, 1  # wilks_order(low) < order <= wilks_order(high)
    while wilks_order(high, coverage, confidence, two_sided) < order:
        low, high = high, 2 * high
    while high - low > 1:
        mid = (low + high) // 2
        if wilks_order(mid, coverage, confidence, two_sided) >= order:
            high = mid
        else:
            low = mid
    return high


def published_sizes():
    for (order, two_sided), want in {(1, False): 59, (2, False): 93, (1, True): 93}.items():
        got = fewest_cases(order, 0.95, 0.95, two_sided)
        if got != want:
            faults.append(f"scipy's Wilks size for order {order} two_sided={two_sided}: {got}, published {want}")
        # The same from the beta law of the coverage: Beta(n - k + 1, k), k samples outside.
        k = order * (2 if two_sided else 1)
        if not stats.beta.sf(0.95, got - k + 1, k) >= 0.95 > stats.beta.sf(0.95, got - k, k):
            faults.append(f"beta law disagrees at {got} cases, order {order}")


def rank_regression(inputs, output):
    """PRCC, SRRC and R^2 by least squares on the ranks, as a textbook does."""
    ranks = np.column_stack([stats.rankdata(c) for c in inputs])
    y = stats.rankdata(output)
    n, k = ranks.shape
    ones = np.ones((n, 1))
    prcc = []
    for j in range(k):
        others = np.hstack([ones, np.delete(ranks, j, axis=1)])
        rx = ranks[:, j] - others @ np.linalg.lstsq(others, ranks[:, j], rcond=None)[0]
        ry = y - others @ np.linalg.lstsq(others, y, rcond=None)[0]
        prcc.append(np.corrcoef(rx, ry)[0, 1])
    z = (ranks - ranks.mean(axis=0)) / ranks.std(axis=0, ddof=1)
    zy = (y - y.mean()) / y.std(ddof=1)
    beta = np.linalg.lstsq(np.hstack([ones, z]), zy, rcond=None)[0][1:]
    fitted = np.hstack([ones, ranks]) @ np.linalg.lstsq(np.hstack([ones, ranks]), y, rcond=None)[0]
    r2 = 1.0 - np.sum((y - fitted) ** 2) / np.sum((y - y.mean()) ** 2)
    return prcc, list(beta), r2


def check_study(sweep, folder, samples, settings, name):
    csv_name, json_name = name + ".csv", name + ".json"
    run(sweep, folder, ["--samples", str(samples), "--seed", "11", "-o", csv_name, "--summary", json_name]
        + settings + ["deck.dat"] + DRAWS)
    with open(os.path.join(folder, json_name)) as f:
        summary = json.load(f)
    with open(os.path.join(folder, csv_name)) as f:
        rows = list(csv.DictReader(f))
    inside = [r for r in rows if r["ending"] == "converged" and r["physical"] == "yes"]
    beyond = len(rows) - len(inside)
    for out in OUTPUTS:
        x = np.array([float(r[out]) for r in inside])
        got = summary["outputs"][out]
        if got["count"] != len(x):
            faults.append(f"{name} {out} count {got['count']} against {len(x)}")
            continue
        for key, want in [("mean", np.mean(x)), ("sd", np.std(x, ddof=1)), ("min", x.min()), ("max", x.max()),
                          ("p5", np.percentile(x, 5)), ("p50", np.percentile(x, 50)), ("p95", np.percentile(x, 95))]:
            check(f"{name} {out} {key}", got[key], float(want), MOMENT_TOLERANCE)
        check_bound(summary, name, out, np.sort(x), beyond, len(rows))
    check_correlations(summary, name, inside)


def check_bound(summary, name, out, sorted_values, beyond, n):
    bound = summary["bound"]
    two_sided = bound["side"] == "two-sided"
    order = wilks_order(n, bound["coverage"], bound["confidence"], two_sided)
    if bound["order"] != order:
        faults.append(f"{name}: order {bound['order']} against scipy's {order} for {n} cases")
        return
    if order and bound["needs_cases"] != fewest_cases(order, bound["coverage"], bound["confidence"], two_sided):
        faults.append(f"{name}: {bound['needs_cases']} cases needed for order {order}")
    got = summary["outputs"][out]["bound"]
    given = order > 0 and beyond < order
    if bound["given"] != given:
        faults.append(f"{name}: bound given {bound['given']} with order {order} and {beyond} beyond")
        return
    if given:
        bounds_given.append(name)
    k = order - beyond  # cases without a result count beyond the bound
    want_low = float(sorted_values[k - 1]) if given and bound["side"] != "upper" else None
    want_high = float(sorted_values[-k]) if given and bound["side"] != "lower" else None
    if got["lower"] != want_low or got["upper"] != want_high:
        faults.append(f"{name} {out} bound {got} against {want_low}, {want_high}")


def check_correlations(summary, name, inside):
    got = summary["correlations"]
    if got["stride"] != 1 or got["sample"] != len(inside):
        faults.append(f"{name}: correlation sample {got['sample']} of stride {got['stride']}, want {len(inside)}")
        return
    names = [d.split("=")[0] for d in DRAWS]
    inputs = [np.array([float(r[v]) for r in inside]) for v in names]
    for out in CORRELATED:
        y = np.array([float(r[out]) for r in inside])
        prcc, srrc, r2 = rank_regression(inputs, y)
        check(f"{name} R2 {out}", got["rank_regression_r2"][out], r2, CORRELATION_TOLERANCE)
        for j, v in enumerate(names):
            figures = got["inputs"][j][out]
            check(f"{name} pearson {v} {out}", figures["pearson"], stats.pearsonr(inputs[j], y)[0],
                  CORRELATION_TOLERANCE)
            check(f"{name} spearman {v} {out}", figures["spearman"], stats.spearmanr(inputs[j], y)[0],
                  CORRELATION_TOLERANCE)
            check(f"{name} prcc {v} {out}", figures["prcc"], prcc[j], CORRELATION_TOLERANCE)
            check(f"{name} srrc {v} {out}", figures["srrc"], srrc[j], CORRELATION_TOLERANCE)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sweep", required=True)
    args = parser.parse_args()
    published_sizes()
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "deck.dat"), "w") as f:
            f.write(DECK)
        sweep = os.path.abspath(args.sweep)
        check_study(sweep, folder, 2000, [], "upper")
        check_study(sweep, folder, 700, ["--bound", "two-sided", "--coverage", "0.9"], "two_sided")
        check_study(sweep, folder, 300, ["--bound", "lower", "--confidence", "0.99"], "lower")
        # Orders where they change: 58/59 and 92/93 cases.
        for samples in (58, 59, 92, 93):
            for side in ("upper", "two-sided"):
                check_study(sweep, folder, samples, ["--bound", side], f"n{samples}_{side}")
    if len(set(bounds_given)) < 5:
        faults.append(f"only {sorted(set(bounds_given))} gave a bound: the studies no longer test its values")
    for fault in faults:
        print("summary_check:", fault)
    print(f"summary_check: {len(faults)} figures disagree" if faults else "summary_check: every figure agrees")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
