#!/usr/bin/python3
"""How far the fitted saturation properties put vaultmix's answer from the
IAPWS-95 reference formulation.

    accuracy.py --probe BUILD/vaultmix_probe --out DIR [--no-svg]
    accuracy.py --probe BUILD/vaultmix_probe --check docs/accuracy.md

Writes DIR/accuracy.md (the tables) and DIR/accuracy.svg (pressure error
against final temperature, through gnuplot). --check regenerates the tables
and exits 1 when they differ from the given file, 77 when python3-iapws or
python3-scipy is missing.

The program's side comes from the library (vaultmix_probe prints the fits and
the final state of a deck exactly as vaultmix computes them). The reference
side repeats the program's mass and energy balance (same air model, same
deck values) with IAPWS-95 saturated properties, so the differences are
those of the fits alone.
"""
import argparse
import difflib
import os
import shutil
import subprocess
import sys

try:
    import iapws.iapws95
    from iapws import IAPWS95
    from scipy.optimize import brentq
except ImportError as e:  # the caller reports the skip
    print(f"accuracy.py: skipped: {e} (install python3-iapws and python3-scipy)", file=sys.stderr)
    sys.exit(77)

# iapws takes exp and log from scipy, whose copies of numpy's functions
# raise a deprecation warning at every call: more than half the time of a
# run. The functions they wrap give the same values without it.
for _name in ("exp", "log"):
    _f = getattr(iapws.iapws95, _name)
    setattr(iapws.iapws95, _name, getattr(_f, "__wrapped__", _f))


class Saturation(IAPWS95):
    """IAPWS-95 without the transport properties and virial coefficients
    (nearly half the rest of the time), which nothing here reads."""

    def _visco(self, rho, T, fase):
        return 1.0

    def _thermo(self, rho, T, fase):
        return 1.0

    def _virial(self, T):
        return {"B": 0.0, "C": 0.0}

RAIR = 287.0606918456121  # J/(kg K), as the program
CVAIR = 1014.0 - RAIR

# ---------------------------------------------------------------- reference

_sat_cache = {}


def sat(t_c):
    """IAPWS-95 saturation at t_c degrees C: P (Pa), vl, vv (m3/kg), ul, uv (J/kg)."""
    if t_c not in _sat_cache:
        s = Saturation(T=t_c + 273.15, x=0.5)
        _sat_cache[t_c] = (s.P * 1e6, s.Liquid.v, s.Gas.v, s.Liquid.u * 1e3, s.Gas.u * 1e3)
    return _sat_cache[t_c]


def reference_case(deck):
    """The program's balance with IAPWS-95 properties: (TFIN, PTFIN, PVFIN, PAFIN)."""
    vcont, pcont, tcont, trefk, vps, vspps, ups = deck
    p0, _, vv0, _, uv0 = sat(tcont)
    mvap0 = vcont / vv0
    mair = vcont * (pcont - p0) / ((tcont + 273.15) * RAIR)
    mwat = mvap0 + vps / vspps
    utot = mvap0 * uv0 + mair * CVAIR * ((tcont + 273.15) - trefk) + vps / vspps * ups
    vtot = vcont + vps
    v = vtot / mwat

    def quality(t):
        _, vl, vv, _, _ = sat(t)
        return (v - vl) / (vv - vl)

    def residual(t):
        _, vl, vv, ul, uv = sat(t)
        x = (v - vl) / (vv - vl)
        return utot - mair * CVAIR * ((t + 273.15) - trefk) - mwat * (ul + x * (uv - ul))

    t = brentq(residual, 5.0, 370.0, xtol=1e-9, rtol=1e-13, maxiter=200)
    pv, vl, _, _, _ = sat(t)
    pa = (t + 273.15) * RAIR * mair / (vtot - vl * (1.0 - quality(t)) * mwat)
    return t, pv + pa, pv, pa

# ----------------------------------------------------------- program's side


class Probe:
    def __init__(self, path):
        self.path = path

    def fits(self, temps):
        out = subprocess.run([self.path, "fits"] + [repr(t) for t in temps],
                             check=True, capture_output=True, text=True).stdout
        return [tuple(float(w) for w in line.split()[1:]) for line in out.splitlines()]

    def case(self, deck):
        out = subprocess.run([self.path, "case"] + [repr(x) for x in deck],
                             check=True, capture_output=True, text=True).stdout.split()
        return out[0], tuple(float(w) for w in out[1:5]), out[6]

# ------------------------------------------------------------------- tables

FITS = [  # name, quantity, index in sat() and in the probe's line
    ("PSAT", "saturation pressure", 0),
    ("VLSAT", "liquid specific volume", 1),
    ("VVSAT", "vapour specific volume", 2),
    ("ULSAT", "liquid specific internal energy", 3),
    ("UVSAT", "vapour specific internal energy", 4),
]


def fit_table(probe):
    temps = [5.0 + 0.5 * i for i in range(391)]  # 5 to 200 degrees C
    ours = probe.fits(temps)
    rows = ["| Fit | Quantity | Largest relative error | at | RMS relative error |",
            "|---|---|---:|---:|---:|"]
    headline = {}
    for name, quantity, k in FITS:
        errs = [(ours[i][k] - sat(t)[k]) / sat(t)[k] for i, t in enumerate(temps)]
        worst = max(range(len(temps)), key=lambda i: abs(errs[i]))
        rms = (sum(e * e for e in errs) / len(errs)) ** 0.5
        headline[name] = (errs[worst], temps[worst])
        rows.append(f"| `{name}` | {quantity} | {100 * errs[worst]:+.3f} % | "
                    f"{temps[worst]:.1f} °C | {100 * rms:.3f} % |")
    return rows, headline


def largest_release(probe, base, limit=200.0):
    """The largest whole number of m3 released whose final temperature stays below limit."""
    def below(vps):
        end, fin, _ = probe.case(base[:4] + (float(vps),) + base[5:])
        return end == "converged" and fin[0] < limit
    lo, hi = 1, 2
    while below(hi):
        lo, hi = hi, hi * 2
    while hi - lo > 1:
        mid = (lo + hi) // 2
        lo, hi = (mid, hi) if below(mid) else (lo, mid)
    return lo


def family_table(probe, base, releases):
    rows = ["| Released (m3) | ours T (°C) | reference T (°C) | ΔT (K) | ours P (MPa) | "
            "reference P (MPa) | ΔP (%) |",
            "|---:|---:|---:|---:|---:|---:|---:|"]
    points = []
    for vps in releases:
        deck = base[:4] + (float(vps),) + base[5:]
        end, (t, p, _, _), _ = probe.case(deck)
        rt, rp, _, _ = reference_case(deck)
        dp = 100.0 * (p - rp) / rp
        rows.append(f"| {vps:g} | {t:.2f} | {rt:.2f} | {t - rt:+.2f} | {p / 1e6:.4f} | "
                    f"{rp / 1e6:.4f} | {dp:+.2f} |")
        points.append((t, t - rt, dp))
    return rows, points


def deck_line(deck):
    return " ".join(f"{x:.10g}" for x in deck)


def build(probe):
    fit_rows, fit_head = fit_table(probe)

    # A large dry containment; saturated liquid at 15.5 MPa (IAPWS-95: 344.8
    # degrees C, 0.0016824 m3/kg, 1,603,802 J/kg).
    dry = (51000.0, 101300.0, 26.85, 273.15, 0.0, 0.0016824, 1603802.0)
    dry_max = largest_release(probe, dry)
    dry_releases = [v for v in (5, 10, 20, 35, 50, 75, 100, 200, 354, 500, 750, 1000, 1250, 1500, 2000, 2500)
                    if v < dry_max] + [dry_max]
    dry_rows, dry_points = family_table(probe, dry, dry_releases)

    # A compact containment, warm and with a little less air; saturated liquid
    # at 7 MPa (IAPWS-95: 285.8 degrees C, 0.0013519 m3/kg, 1,258,196 J/kg).
    compact = (7000.0, 100000.0, 45.0, 273.15, 0.0, 0.0013519, 1258196.0)
    compact_max = largest_release(probe, compact)
    compact_releases = [v for v in (1, 2, 3, 5, 7, 10, 20, 50, 100, 150, 200, 300, 400, 500)
                        if v < compact_max] + [compact_max]
    compact_rows, compact_points = family_table(probe, compact, compact_releases)

    textbook = (50970.0, 101300.0, 26.85, 273.15, 354.0, 0.0016824, 1603802.0)
    _, (tt, tp, tpv, tpa), _ = probe.case(textbook)
    rt, rp, rpv, rpa = reference_case(textbook)

    all_points = dry_points + compact_points
    worst_dt = max(all_points, key=lambda q: abs(q[1]))
    worst_dp = max(all_points, key=lambda q: abs(q[2]))

    md = []
    md += ["# Accuracy of the fitted saturation properties", "",
           "vaultmix takes saturated-water properties from degree-6 polynomial fits of "
           "the Celsius temperature. This page measures how far they put the answer from "
           "the IAPWS-95 reference formulation (python3-iapws "
           "IAPWS95). The reference side repeats the program's mass and energy balance "
           "with the same deck values and the same ideal-gas air (R = 287.061 J/(kg K), "
           "cv = 726.939 J/(kg K)), only with IAPWS-95 saturated properties in place of "
           "the fits, and finds its root with Brent's method; so every difference below "
           "is due to the fits alone, not to the air model or the deck. Differences are "
           "ours minus reference.", "",
           "Generated by `validation/accuracy.py`; a test regenerates these tables and "
           "fails when they differ from this file.", "",
           "## Headlines", "",
           f"- Largest temperature difference over the {len(all_points)} release cases: "
           f"{worst_dt[1]:+.2f} K (at {worst_dt[0]:.1f} °C).",
           f"- Largest pressure difference: {worst_dp[2]:+.2f} % (at {worst_dp[0]:.1f} °C).",
           f"- Textbook case: {tt:.2f} °C and {tp / 1e6:.4f} MPa, reference "
           f"{rt:.2f} °C and {rp / 1e6:.4f} MPa.",
           "- Largest fit error: vapour specific volume "
           f"{100 * fit_head['VVSAT'][0]:+.2f} % at {fit_head['VVSAT'][1]:.1f} °C; "
           f"saturation pressure {100 * fit_head['PSAT'][0]:+.2f} % at "
           f"{fit_head['PSAT'][1]:.1f} °C.", "",
           "## The five fits against IAPWS-95 saturated properties", "",
           "Every 0.5 °C from 5 to 200 °C (391 temperatures); relative error "
           "(fit - reference) / reference.", ""]
    md += fit_rows
    md += ["", "## Final state of a large dry containment", "",
           f"Deck `{deck_line(dry[:4])}` / `VPS {deck_line(dry[5:])}`: 51,000 m3 of air "
           "and vapour at 0.1013 MPa and 26.85 °C; saturated liquid at 15.5 MPa released, "
           f"from 5 m3 up to {dry_max} m3, the largest whole release whose final "
           "temperature stays below 200 °C.", ""]
    md += dry_rows
    md += ["", "## Final state of a compact containment", "",
           f"Deck `{deck_line(compact[:4])}` / `VPS {deck_line(compact[5:])}`: 7,000 m3 "
           "at 0.1 MPa and 45 °C; saturated liquid at 7 MPa released, from 1 m3 up to "
           f"{compact_max} m3, the largest whole release below 200 °C.", ""]
    md += compact_rows
    md += ["", "## The textbook case", "",
           "`examples/textbook/vaultmix.dat`: 50,970 m3; 0.1013 MPa; 26.85 °C; 273.15 K; "
           "354 m3 of liquid with 0.0016824 m3/kg and 1,603,802 J/kg.", "",
           "| | T (°C) | P (MPa) | vapour P (MPa) | air P (MPa) |",
           "|---|---:|---:|---:|---:|",
           "| textbook solution | 142.45 | 0.523 | | |",
           f"| vaultmix | {tt:.2f} | {tp / 1e6:.4f} | {tpv / 1e6:.4f} | {tpa / 1e6:.4f} |",
           f"| IAPWS-95 reference | {rt:.2f} | {rp / 1e6:.4f} | {rpv / 1e6:.4f} | "
           f"{rpa / 1e6:.4f} |", "",
           "## Pressure error against final temperature", "",
           "![Final pressure difference against final temperature](accuracy.svg)", ""]
    return "\n".join(md), dry_points, compact_points


def plot(svg, dry_points, compact_points):
    gnuplot = shutil.which("gnuplot")
    if gnuplot is None:
        print("accuracy.py: gnuplot not found (install gnuplot-nox); no SVG written", file=sys.stderr)
        return False
    data = ""
    for points in (dry_points, compact_points):
        data += "".join(f"{t:.4f} {dp:.4f}\n" for t, _, dp in points) + "e\n"
    script = f"""set terminal svg size 720,440 font 'sans,12' background '#ffffff'
set output '{svg}'
set title 'vaultmix final pressure against the IAPWS-95 reference'
set xlabel 'final temperature (°C)'
set ylabel 'final pressure difference, ours - reference (%)'
set grid
set key bottom right
set xrange [0:200]
set xzeroaxis lt -1
plot '-' using 1:2 with linespoints pt 7 lw 2 title 'dry containment 51,000 m3, liquid at 15.5 MPa', \\
     '-' using 1:2 with linespoints pt 5 lw 2 title 'compact containment 7,000 m3, liquid at 7 MPa'
{data}"""
    subprocess.run([gnuplot], input=script, text=True, check=True)
    return True


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--probe", required=True)
    ap.add_argument("--out")
    ap.add_argument("--check")
    ap.add_argument("--no-svg", action="store_true")
    args = ap.parse_args()
    md, dry_points, compact_points = build(Probe(args.probe))
    if args.check:
        with open(args.check, encoding="utf-8") as f:
            committed = f.read()
        if committed != md:
            sys.stdout.writelines(difflib.unified_diff(
                committed.splitlines(True), md.splitlines(True), args.check, "regenerated"))
            print("\naccuracy.py: the committed tables differ; run validation/accuracy.py "
                  "--out docs to regenerate them", file=sys.stderr)
            return 1
        return 0
    out = args.out or "."
    with open(os.path.join(out, "accuracy.md"), "w", encoding="utf-8") as f:
        f.write(md)
    if not args.no_svg:
        plot(os.path.join(out, "accuracy.svg"), dry_points, compact_points)
    return 0


if __name__ == "__main__":
    sys.exit(main())
