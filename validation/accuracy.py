#!/usr/bin/python3
"""How far vaultmix's answer lies from the IAPWS-95 reference formulation.

    accuracy.py --probe BUILD/vaultmix_probe --out DIR [--readme README.md] [--no-svg]
    accuracy.py --probe BUILD/vaultmix_probe --check docs/accuracy.md [--readme README.md]
    accuracy.py --probe BUILD/vaultmix_probe --bounds

Writes DIR/accuracy.md (the tables), DIR/accuracy.svg (the errors against
the final temperature, through gnuplot) and the README's three-line summary
between its marker lines. --check regenerates the tables and the summary and
exits 1 when they differ from the given files. --bounds exits 1 when an
error exceeds the fixed bounds below. Each exits 77 when python3-iapws or
python3-scipy is missing.

The program's side comes from the library (vaultmix_probe computes a deck
exactly as vaultmix does). The reference side (reference.py) repeats the
program's mass and energy balance with IAPWS-95 saturated properties, so the
differences are those of the property set alone.

Each family of releases is sampled by its reference final temperature, from
the release of 1 m3 up to the final temperature of TOP_RELEASE m3 released
into the large dry containment (about 248 degrees C): a release is found
from its final temperature in closed form, with one reference evaluation.
Where consecutive cases' final temperatures lie more than GAP apart, or the
ending changes, the interval is halved until they do not, or until the
releases lie EDGE apart.
"""
import argparse
import difflib
import math
import os
import shutil
import subprocess
import sys

try:
    import numpy as np
    import reference
except ImportError as e:  # the caller reports the skip
    print(f"accuracy.py: skipped: {e} (install python3-iapws and python3-scipy)", file=sys.stderr)
    sys.exit(77)

TOP_RELEASE = 5000.0  # m3 into the large dry containment: the hottest case
GAP = 0.1      # K, largest step between consecutive final temperatures
EDGE = 0.001   # m3, how closely the ends of a range without an answer are found

# Bounds that --bounds asserts (fits: outside the ranges without an answer).
BOUNDS = {"fits": (2.5, 4.0), "if97": (0.01, 0.05)}  # K, %

# ----------------------------------------------------------- program's side


class Outcome:
    """One line of the probe: the ending and final figures of a deck."""

    def __init__(self, line):
        w = line.split()
        self.end = w[0]
        self.t, self.p, self.pv, self.pa, self.x = (float(v) for v in w[1:6])
        self.inside = w[6] == "inside"


class Probe:
    def __init__(self, path):
        self.path = path

    def _run(self, props, args, stdin=None):
        pre = [] if props == "fits" else ["--properties", props]
        return subprocess.run([self.path] + pre + args, input=stdin, check=True,
                              capture_output=True, text=True).stdout

    def fits(self, temps, props="fits"):
        """The five saturation properties at temps, as the program computes them."""
        out = self._run(props, ["fits"] + [repr(float(t)) for t in temps])
        return np.array([[float(w) for w in line.split()[1:]] for line in out.splitlines()]).T

    def cases(self, decks, props="fits"):
        text = "".join(" ".join(repr(float(x)) for x in d) + "\n" for d in decks)
        return [Outcome(line) for line in self._run(props, ["cases"], text).splitlines()]

# ----------------------------------------------------------------- sampling


class Case:
    """A release: its reference final temperature and state, and each
    property set's outcome."""

    def __init__(self, theta, vps, ref, ours):
        self.theta, self.vps, self.ref, self.ours = theta, vps, ref, ours

    def dt(self, props):
        return self.ours[props].t - self.ref[0]

    def dp(self, props):
        return 100.0 * (self.ours[props].p - self.ref[1]) / self.ref[1]


def evaluate(probe, fam, sets, thetas):
    thetas = np.asarray(thetas, dtype=float)
    vps = fam.release_for(thetas)
    ref = fam.final_state(vps, thetas)
    decks = [fam.deck(v) for v in vps]
    ours = {s: probe.cases(decks, s) for s in sets}
    return [Case(float(thetas[i]), float(vps[i]), tuple(float(r[i]) for r in ref),
                 {s: ours[s][i] for s in sets}) for i in range(len(thetas))]


def needs_split(a, b, sets):
    """Whether a case belongs between the neighbours a and b."""
    for s in sets:
        ea, eb = a.ours[s], b.ours[s]
        if ea.end != eb.end:
            if b.vps - a.vps > EDGE:
                return True
        elif ea.end == "converged" and abs(eb.t - ea.t) > GAP and b.vps - a.vps > 1e-9:
            return True
    return False


def sample(probe, fam, sets, top):
    """Cases from 1 m3 to the final temperature top, ordered by release, dense
    as the module says."""
    lo = fam.solve(1.0, 5.0, top)
    cases = evaluate(probe, fam, sets, np.linspace(lo, top, math.ceil((top - lo) / GAP) + 1))
    while True:
        mids = [(a.theta + b.theta) / 2 for a, b in zip(cases, cases[1:])
                if needs_split(a, b, sets)]
        if not mids:
            return cases
        cases = sorted(cases + evaluate(probe, fam, sets, mids), key=lambda c: c.theta)


def gaps(cases, props):
    """Runs of consecutive cases without a converged answer:
    (ending, first case, last case, converged case before, converged case after)."""
    runs, start = [], None
    for i, c in enumerate(cases + [None]):
        converged = c is None or c.ours[props].end == "converged"
        if start is None and not converged:
            start = i
        elif start is not None and (converged or c.ours[props].end != cases[start].ours[props].end):
            before = cases[start - 1] if start > 0 else None
            after = c if converged else None
            runs.append((cases[start].ours[props].end, cases[start], cases[i - 1], before, after))
            start = None if converged else i
    return runs


def worst(cases, props):
    """The converged cases with the largest temperature and pressure errors."""
    ok = [c for c in cases if c.ours[props].end == "converged"]
    return (max(ok, key=lambda c: abs(c.dt(props))), max(ok, key=lambda c: abs(c.dp(props))))

# -------------------------------------------------------------- the families

# A large dry containment; saturated liquid at 15.5 MPa (IAPWS-95: 344.8
# degrees C, 0.0016824 m3/kg, 1,603,802 J/kg).
DRY = ("dry", "large dry containment", (51000.0, 101300.0, 26.85, 273.15, 0.0016824, 1603802.0),
       (1, 5, 10, 20, 35, 50, 75, 84, 92, 100, 200, 354, 500, 750, 1000, 1250, 1500, 1573,
        2000, 3000, 4000, 5000),
       "51,000 m3 of air and vapour at 0.1013 MPa and 26.85 °C; saturated liquid at "
       "15.5 MPa released")
# A compact containment, warm and with a little less air; saturated liquid at
# 7 MPa (IAPWS-95: 285.8 degrees C, 0.0013519 m3/kg, 1,258,196 J/kg).
COMPACT = ("compact", "compact containment", (7000.0, 100000.0, 45.0, 273.15, 0.0013519, 1258196.0),
           (1, 2, 3, 5, 7, 10, 11, 12, 14, 20, 50, 100, 150, 200, 300, 317, 500, 1000, 1500),
           "7,000 m3 at 0.1 MPa and 45 °C; saturated liquid at 7 MPa released")
TEXTBOOK = (50970.0, 101300.0, 26.85, 273.15, 354.0, 0.0016824, 1603802.0)
TEXTBOOK_SOLUTION = (142.45, 0.523)  # degrees C, MPa, as the textbook gives them

NAMES = {"fits": "fits", "if97": "IF97"}
CALLED = {"fits": "the fits", "if97": "IF97"}
PROSE = {"fits": {False: "elsewhere the fits are", True: "the fits answer every case"},
         "if97": {False: "elsewhere IF97 is", True: "IF97 answers every case"}}
STATUS = {"no_root": "status 1", "not_converged": "status 2"}


def signed(x, d):
    """x with its sign and d decimals; one that rounds to zero is +0."""
    text = f"{x:+.{d}f}"
    return "+" + text[1:] if float(text) == 0.0 else text


def digits(props):
    """Decimals that show a property set's errors."""
    return 2 if props == "fits" else 4


class Study:
    """The cases that the page, the README's summary, the plot and the bounds read."""

    def __init__(self, probe, sets):
        self.probe, self.sets = probe, sets
        self.top = reference.Family(*DRY[2]).solve(TOP_RELEASE, 5.0, 300.0)
        self.families = []
        for key, title, base, releases, words in (DRY, COMPACT):
            fam = reference.Family(*base)
            self.families.append((key, title, fam, releases, words,
                                  sample(probe, fam, sets, self.top)))

    def at(self, fam, releases):
        """Cases at given releases, each with its own reference solve."""
        vps = np.array([float(v) for v in releases])
        thetas = np.array([fam.solve(v, 5.0, self.top + 1.0) for v in vps])
        ref = fam.final_state(vps, thetas)
        decks = [fam.deck(v) for v in vps]
        ours = {s: self.probe.cases(decks, s) for s in self.sets}
        return [Case(float(thetas[i]), float(vps[i]), tuple(float(r[i]) for r in ref),
                     {s: ours[s][i] for s in self.sets}) for i in range(len(vps))]

    def worst(self, props):
        """Over both families: the cases of largest temperature and pressure error."""
        pairs = [worst(f[5], props) for f in self.families]
        return (max((p[0] for p in pairs), key=lambda c: abs(c.dt(props))),
                max((p[1] for p in pairs), key=lambda c: abs(c.dp(props))))

# ------------------------------------------------------------------- tables

FITS = [  # name, quantity
    ("PSAT", "saturation pressure"),
    ("VLSAT", "liquid specific volume"),
    ("VVSAT", "vapour specific volume"),
    ("ULSAT", "liquid specific internal energy"),
    ("UVSAT", "vapour specific internal energy"),
]
FIT_RANGE = {"fits": (5.0, 200.0), "if97": (5.0, 350.0)}


def property_table(probe, sets):
    """Each property set's saturation properties against IAPWS-95, every 0.5 K."""
    errs, temps = {}, {}
    for s in sets:
        lo, hi = FIT_RANGE[s]
        temps[s] = np.linspace(lo, hi, int(round((hi - lo) / 0.5)) + 1)
        ref = np.array(reference.saturation(temps[s]))
        errs[s] = (probe.fits(temps[s], s) - ref) / ref
    head = "| Property | Quantity | " + " | ".join(
        f"{NAMES[s]}: largest error | at | RMS" for s in sets) + " |"
    rows = [head, "|---|---|" + "---:|---:|---:|" * len(sets)]
    for k, (name, quantity) in enumerate(FITS):
        cells = []
        for s in sets:
            e = errs[s][k]
            i = int(np.argmax(np.abs(e)))
            cells.append(f"{100 * e[i]:+.{digits(s) + 1}f} % | {temps[s][i]:.1f} °C | "
                         f"{100 * np.sqrt(np.mean(e * e)):.{digits(s) + 1}f} %")
        rows.append(f"| `{name}` | {quantity} | " + " | ".join(cells) + " |")
    e = errs["fits"]
    i = int(np.argmax(np.abs(e[2])))
    others = max(float(np.max(np.abs(e[k]))) for k in (0, 1, 3, 4))
    return rows, (e[2][i], temps["fits"][i], others)


def outcome_cells(c, props):
    o = c.ours[props]
    if o.end != "converged":
        return [f"no answer ({STATUS[o.end]})", "", ""]
    d = digits(props)
    return [f"{o.t:.2f}", f"{signed(c.dt(props), d)}", f"{signed(c.dp(props), d)}"]


def release_table(st, fam, releases):
    head = "| Released (m3) | IAPWS-95 T (°C) | IAPWS-95 P (MPa) | " + " | ".join(
        f"{NAMES[s]} T (°C) | ΔT (K) | ΔP (%)" for s in st.sets) + " |"
    rows = [head, "|---:|---:|---:|" + "---:|---:|---:|" * len(st.sets)]
    for c in st.at(fam, releases):
        cells = [f"{c.vps:g}", f"{c.ref[0]:.2f}", f"{c.ref[1] / 1e6:.4f}"]
        for s in st.sets:
            cells += outcome_cells(c, s)
        rows.append("| " + " | ".join(cells) + " |")
    return rows


def gap_table(st):
    """Where the fits give no answer, and the errors right next to it."""
    rows = ["| Containment | Fits | Releases (m3) | IAPWS-95 T (°C) | Next below: ΔT, ΔP "
            "| Next above: ΔT, ΔP |" + "".join(f" {NAMES[s]} there |" for s in st.sets[1:]),
            "|---|---|---:|---:|---:|---:|" + "---|" * len(st.sets[1:])]
    for key, title, fam, _, _, cases in st.families:
        for end, a, b, before, after in gaps(cases, "fits"):
            def nxt(c):
                return "" if c is None else (f"{signed(c.dt('fits'), 2)} K, {signed(c.dp('fits'), 2)} % "
                                             f"({c.vps:.2f} m3)")
            last = after is None  # the range goes on past the largest case
            cells = [title, f"no answer ({STATUS[end]})",
                     f"from {a.vps:.2f}" if last else f"{a.vps:.2f} to {b.vps:.2f}",
                     f"from {a.ref[0]:.2f}" if last else f"{a.ref[0]:.2f} to {b.ref[0]:.2f}",
                     nxt(before), nxt(after)]
            inside = [c for c in cases if a.theta <= c.theta <= b.theta]
            for s in st.sets[1:]:
                ok = all(c.ours[s].end == "converged" for c in inside)
                w = max(abs(c.dt(s)) for c in inside) if ok else float("nan")
                cells.append(f"converges, within {w:.{digits(s)}f} K" if ok else "no answer either")
            rows.append("| " + " | ".join(cells) + " |")
    return rows


def worst_table(st):
    rows = ["| Containment | Property set | Cases answered | Largest ΔT (K) | at | "
            "Largest ΔP (%) | at |", "|---|---|---:|---:|---|---:|---|"]
    for key, title, fam, _, _, cases in st.families:
        for s in st.sets:
            n = sum(c.ours[s].end == "converged" for c in cases)
            wt, wp = worst(cases, s)
            d = digits(s)
            rows.append(f"| {title} | {NAMES[s]} | {n} of {len(cases)} | {signed(wt.dt(s), d)} | "
                        f"{wt.vps:.2f} m3, {wt.ref[0]:.2f} °C | {signed(wp.dp(s), d)} | "
                        f"{wp.vps:.2f} m3, {wp.ref[0]:.2f} °C |")
    return rows


def gap_words(st, end):
    """'A to B m3 into the large dry containment (...) and ...' for one ending."""
    parts = []
    for key, title, fam, _, _, cases in st.families:
        for e, a, b, _, _ in gaps(cases, "fits"):
            if e == end and end == "not_converged":
                parts.append(f"{a.vps:.2f} to {b.vps:.2f} m3 into the {title} (IAPWS-95 final "
                             f"temperatures {a.ref[0]:.2f} to {b.ref[0]:.2f} °C)")
            elif e == end:
                parts.append(f"from {a.vps:.2f} m3 into the {title}")
    return " and ".join(parts)


def next_to_gap(st, c):
    """Whether c is the converged case right below a range where the fits give no answer."""
    return any(c is before for f in st.families
               for e, _, _, before, _ in gaps(f[5], "fits") if e == "not_converged")


def worst_words(st, s, wt, wp):
    """Where the worst cases lie, in words."""
    def one(c):
        title = next(f[1] for f in st.families if any(x is c for x in f[5]))
        o = c.ours[s]
        return (f"{c.vps:.2f} m3 into the {title}, {o.t:.3f} against {c.ref[0]:.3f} °C and "
                f"{o.p / 1e6:.4f} against {c.ref[1] / 1e6:.4f} MPa")
    near = s == "fits" and next_to_gap(st, wt) and next_to_gap(st, wp)
    cases = one(wt) if wt is wp else f"in temperature {one(wt)}; in pressure {one(wp)}"
    return f"(worst{' right next to that range' if near else ''}: {cases})"


def headline_block(st, vv_head, textbook):
    """The headline list of the page."""
    n = sum(len(f[5]) for f in st.families)
    tb = textbook
    lines = ["- textbook case (`examples/textbook/vaultmix.dat`): "
             + ", ".join(f"{tb.ours[s].t:.2f} °C and {tb.ours[s].p / 1e6:.4f} MPa with {CALLED[s]}"
                         for s in st.sets)
             + f", against {tb.ref[0]:.2f} °C and {tb.ref[1] / 1e6:.4f} MPa with IAPWS-95 "
             f"(the textbook solution gives about {TEXTBOOK_SOLUTION[0]} °C and "
             f"{TEXTBOOK_SOLUTION[1]} MPa);",
             f"- {n} releases into a large dry and a compact containment, from 1 m3 up to a "
             f"final temperature of {st.top:.2f} °C (that of {TOP_RELEASE:,.0f} m3 into the large "
             f"dry containment), consecutive final temperatures at most "
             f"{GAP} K apart:",
             f"  - the fits give no answer (status 2) for releases of "
             f"{gap_words(st, 'not_converged')}: the energy balance jumps across the switch of "
             "their vapour-volume fit at 100 °C; nor (status 1) above 200 °C, "
             f"{gap_words(st, 'no_root')};"]
    for s in st.sets:
        wt, wp = st.worst(s)
        d = digits(s)
        every = all(c.ours[s].end == "converged" for f in st.families for c in f[5])
        lines.append(f"  - {PROSE[s][every]} within "
                     f"{abs(wt.dt(s)):.{d}f} K of the reference final temperature and "
                     f"{abs(wp.dp(s)):.{d}f} % of its pressure {worst_words(st, s, wt, wp)};")
    vv, at, others = vv_head
    lines.append(f"- the fitted vapour specific volume errs by up to {100 * vv:+.2f} % (at "
                 f"{at:.1f} °C) and drops at its switch at 100 °C; the other four fits stay "
                 f"within {100 * others:.2f} % from 5 to 200 °C.")
    return lines


def readme_block(st, tb):
    """The README's three lines: the textbook case, then each property set's
    largest errors and where it gives no answer."""
    n = sum(len(f[5]) for f in st.families)
    lines = ["- textbook case (`examples/textbook/vaultmix.dat`): " + ", ".join(
        f"{tb.ours[s].t:.2f} °C and {tb.ours[s].p / 1e6:.4f} MPa with {CALLED[s]}" for s in st.sets)
        + f"; IAPWS-95 gives {tb.ref[0]:.2f} °C and {tb.ref[1] / 1e6:.4f} MPa;"]
    for s in st.sets:
        wt, wp = st.worst(s)
        d = digits(s)
        lines.append(f"- {CALLED[s]}: within {abs(wt.dt(s)):.{d}f} K and {abs(wp.dp(s)):.{d}f} % of "
                     f"IAPWS-95 {no_answer_words(st, s, n)}")
    return lines


def no_answer_words(st, s, n):
    """How many of the n releases a property set answers, and where not."""
    runs = [(e, a, b) for f in st.families for e, a, b, _, _ in gaps(f[5], s)]
    if not runs:
        return f"in all {n} releases, final temperatures up to {st.top:.2f} °C."
    stuck = [(a.ref[0], b.ref[0]) for e, a, b in runs if e == "not_converged"]
    words = "wherever they answer; no answer"
    if stuck:
        words += (f" (status 2) for final temperatures of {min(t[0] for t in stuck):.1f} to "
                  f"{max(t[1] for t in stuck):.1f} °C, at the switch of their vapour-volume fit,")
    if any(e == "no_root" for e, _, _ in runs):
        words += f" nor (status 1) above {FIT_RANGE[s][1]:g} °C"
    return words + ";"


def textbook_table(st, tb):
    rows = ["| | T (°C) | P (MPa) | vapour P (MPa) | air P (MPa) |",
            "|---|---:|---:|---:|---:|",
            f"| textbook solution | {TEXTBOOK_SOLUTION[0]} | {TEXTBOOK_SOLUTION[1]} | | |"]
    for s in st.sets:
        o = tb.ours[s]
        rows.append(f"| vaultmix, {NAMES[s]} | {o.t:.2f} | {o.p / 1e6:.4f} | {o.pv / 1e6:.4f} | "
                    f"{o.pa / 1e6:.4f} |")
    rows.append(f"| IAPWS-95 reference | {tb.ref[0]:.2f} | {tb.ref[1] / 1e6:.4f} | "
                f"{tb.ref[2] / 1e6:.4f} | {tb.ref[3] / 1e6:.4f} |")
    return rows


def deck_line(values):
    return " ".join(f"{x:.10g}" for x in values)


def build(st):
    """The page and the README's summary."""
    prop_rows, vv_head = property_table(st.probe, st.sets)
    tb = st.at(reference.Family(*TEXTBOOK[:4], *TEXTBOOK[5:]), [TEXTBOOK[4]])[0]
    block = headline_block(st, vv_head, tb)
    md = ["# Accuracy of the property sets", "",
          "vaultmix takes saturated-water properties from degree-6 polynomial fits of the "
          "Celsius temperature, or with `--properties if97` from IAPWS-IF97. "
          "This page measures how far they put the answer from the IAPWS-95 reference "
          "formulation (python3-iapws). The reference side repeats the program's mass and "
          "energy balance with the same deck values and the same ideal-gas air "
          "(R = 287.061 J/(kg K), cv = 726.939 J/(kg K)), only with IAPWS-95 saturated "
          "properties; so every difference below is due to the property set alone, not to "
          "the air model or the deck. Differences are ours minus reference.", "",
          "Each containment is sampled by its reference final temperature, from the release "
          f"of 1 m3 up to {st.top:.2f} °C, the final temperature of {TOP_RELEASE:,.0f} m3 "
          "released into the large dry containment: consecutive cases' final temperatures lie at most "
          f"{GAP} K apart, on both sides, and the cases are halved further where the "
          f"program's ending changes, until the releases lie {EDGE} m3 apart. The worst "
          "figures below are those of every case, and the ends of a range without an answer "
          f"are found to {EDGE} m3.", "",
          "Generated by `validation/accuracy.py`; a test regenerates these tables and the "
          "README's summary and fails when they differ, and another holds the errors to "
          "fixed bounds.", "",
          "## Headlines", ""] + block + [
          "", "## Where the fits give no answer", "",
          "At 100 °C the fitted vapour specific volume switches to its upper polynomial and "
          "drops by 7.5 %, so the energy balance jumps and has no root for the releases "
          "below: the search ends at 100.00 °C after 1000 passes with status 2. Above 200 °C "
          "the fits' range holds no root (status 1). Next to a range, the converged case "
          "nearest to it.", ""] + gap_table(st) + [
          "", "## Largest errors", "",
          "Over every case that the property set answers.", ""] + worst_table(st) + [
          "", "## The saturation properties against IAPWS-95", "",
          "Every 0.5 °C, " + " and ".join(
              f"{NAMES[s]} from {FIT_RANGE[s][0]:g} to {FIT_RANGE[s][1]:g} °C" for s in st.sets)
          + "; relative error (ours - reference) / reference.", ""] + prop_rows
    for key, title, fam, releases, words, cases in st.families:
        md += ["", f"## Final state of a {title}", "",
               f"Deck `{deck_line(fam.deck(0)[:4])}` / `VPS {deck_line(fam.deck(0)[5:])}`: "
               f"{words}; a selection of the {len(cases)} cases.", ""]
        md += release_table(st, fam, releases)
    md += ["", "## The textbook case", "",
           "`examples/textbook/vaultmix.dat`: 50,970 m3; 0.1013 MPa; 26.85 °C; 273.15 K; "
           "354 m3 of liquid with 0.0016824 m3/kg and 1,603,802 J/kg.", ""] + textbook_table(st, tb)
    md += ["", "## Errors against final temperature", "",
           "![Final temperature and pressure differences against the reference final "
           "temperature](accuracy.svg)", ""]
    return "\n".join(md), readme_block(st, tb)

# --------------------------------------------------------------------- plot


PLOT_STEP = 0.4  # K, between the points drawn


def curve(cases, s):
    """Gnuplot data of one property set's errors: reference final
    temperature, ΔT, ΔP, every PLOT_STEP and at each end of a run of
    answers, with a break where there is no answer."""
    block, kept = "", None
    for i, c in enumerate(cases):
        if c.ours[s].end != "converged":
            block += "\n" if kept is not None else ""
            kept = None
            continue
        end = i + 1 == len(cases) or cases[i + 1].ours[s].end != "converged"
        if kept is None or c.theta - kept >= PLOT_STEP or end:
            block += f"{c.theta:.4f} {c.dt(s):.6f} {c.dp(s):.6f}\n"
            kept = c.theta
    return block + "e\n"


COLOURS = {("fits", "dry"): "#c0392b", ("fits", "compact"): "#e67e22",
           ("if97", "dry"): "#1f4e9c", ("if97", "compact"): "#16a085"}


def plot(svg, st):
    gnuplot = shutil.which("gnuplot")
    if gnuplot is None:
        print("accuracy.py: gnuplot not found (install gnuplot-nox); no SVG written", file=sys.stderr)
        return False
    curves = [(s, f[0], f[1], curve(f[5], s)) for s in st.sets for f in st.families]

    def panel(lines, ylabel, key):
        return (f"set ylabel '{ylabel}'\n{key}\nplot " + ", ".join(
            f"'-' using 1:{col} with lines lc rgb '{COLOURS[(s, k)]}' lw 2 {dash} title '{title}'"
            for s, k, col, dash, title, _ in lines) + "\n" + "".join(d for *_, d in lines))
    both = [(s, k, 2, "", f"{NAMES[s]}, {t}", d) for s, k, t, d in curves]
    shade = "".join(f"set object rect from {a.theta:.4f}, graph 0 to {b.theta:.4f}, graph 1 "
                    "fc rgb '#d0d0d0' fs solid noborder behind\n"
                    for f in st.families for e, a, b, _, _ in gaps(f[5], "fits") if e == "not_converged")
    top = [a.theta for f in st.families for e, a, _, _, _ in gaps(f[5], "fits") if e == "no_root"]
    label = f"set label 'fits: no root' at {min(top) + 2:.1f}, graph 0.1\n" if top else ""
    if97 = [(s, k, col, "dt 2" if col == 3 else "", f"{t}, {'ΔP (%)' if col == 3 else 'ΔT (K)'}", d)
            for s, k, t, d in curves if s == "if97" for col in (2, 3)]
    script = f"""set terminal svg size 760,900 font 'sans,12' background '#ffffff'
set output '{svg}'
set multiplot layout 3,1 title 'vaultmix against the IAPWS-95 reference (grey: the fits give no answer)'
set grid
set lmargin 10
set xrange [25:250]
set xzeroaxis lt -1
{shade}{label}{panel(both, 'final temperature difference (K)', 'set key top right')}
{panel([(s, k, 3, d, t, x) for s, k, c, d, t, x in both], 'final pressure difference (%)', 'unset key')}
unset label
unset object
set xlabel 'reference final temperature (°C)'
{panel(if97, 'IF97 alone: ΔT (K), ΔP (%)', 'set key bottom left opaque')}
unset multiplot
"""
    subprocess.run([gnuplot], input=script, text=True, check=True)
    return True


# ------------------------------------------------------------ README block

BEGIN = "<!-- headlines from validation/accuracy.py: begin -->"
END = "<!-- headlines from validation/accuracy.py: end -->"


def with_block(text, block):
    """text with the lines between the README's markers replaced by block."""
    i, j = text.find(BEGIN), text.find(END)
    if i < 0 or j < i:
        raise SystemExit(f"accuracy.py: the README lacks the lines {BEGIN} and {END}")
    return text[:i + len(BEGIN)] + "\n" + "\n".join(block) + "\n" + text[j:]

# ------------------------------------------------------------------- bounds


def bounds(st):
    """Failure messages: errors past BOUNDS, answers missing where they are
    due, or a reference that does not hold."""
    bad = []
    temps = [1.0, 5.0, 26.85, 45.0, 99.99, 100.0, 142.3, 200.0, 250.0, 300.0, 350.0]
    lib = reference.check_saturation(temps)
    if lib > 1e-9:
        bad.append(f"reference saturation differs from python3-iapws IAPWS95 by {lib:.2e}")
    for key, title, fam, _, _, cases in st.families:
        vps, theta = np.array([c.vps for c in cases]), np.array([c.theta for c in cases])
        res = np.max(np.abs(fam.residual(vps, theta)) / np.abs(fam.u0))
        if not res < 1e-9:
            bad.append(f"{key}: a reference final state leaves a residual of {res:.2e} of the energy")
        for s in st.sets:
            bad += case_bounds(key, cases, s) + density(key, cases, s)
    return bad


def density(key, cases, s):
    """Messages where the sampling is coarser than GAP and EDGE promise."""
    bad = []
    for a, b in zip(cases, cases[1:]):
        oa, ob = a.ours[s], b.ours[s]
        step = max(b.theta - a.theta, abs(ob.t - oa.t) if oa.end == ob.end == "converged" else 0.0)
        if oa.end != ob.end and b.vps - a.vps > EDGE or step > GAP * (1 + 1e-9) and b.vps - a.vps > 1e-9:
            bad.append(f"{key}, {NAMES[s]}: cases at VPS {a.vps!r} and {b.vps!r} m3 lie too far apart")
    return bad


def case_bounds(key, cases, s):
    bad, (kt, kp) = [], BOUNDS[s]
    for c in cases:
        o = c.ours[s]
        where = f"{key}, {NAMES[s]}, VPS {c.vps!r} m3 (reference {c.ref[0]:.3f} °C)"
        if o.end == "converged":
            if not (abs(c.dt(s)) <= kt and abs(c.dp(s)) <= kp):
                bad.append(f"{where}: off by {c.dt(s):+.4f} K and {c.dp(s):+.4f} %, "
                           f"bounds {kt} K and {kp} %")
            if not o.inside:
                bad.append(f"{where}: converged outside the model")
        elif s != "fits":
            bad.append(f"{where}: {o.end}")
        elif not (o.end == "not_converged" and 97.0 <= c.ref[0] <= 101.0
                  or o.end == "no_root" and c.ref[0] >= 198.0):
            bad.append(f"{where}: {o.end}, outside the switch at 100 °C and the top of 200 °C")
    return bad

# --------------------------------------------------------------------- main


def compare(path, text):
    with open(path, encoding="utf-8") as f:
        committed = f.read()
    if committed == text:
        return True
    sys.stdout.writelines(difflib.unified_diff(
        committed.splitlines(True), text.splitlines(True), path, "regenerated"))
    return False


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--probe", required=True)
    ap.add_argument("--out")
    ap.add_argument("--check")
    ap.add_argument("--readme")
    ap.add_argument("--bounds", action="store_true")
    ap.add_argument("--no-svg", action="store_true")
    args = ap.parse_args()
    probe = Probe(args.probe)
    st = Study(probe, ["fits", "if97"])
    if args.bounds:
        bad = bounds(st)
        for line in bad[:40]:
            print(f"accuracy.py: {line}", file=sys.stderr)
        n = sum(len(f[5]) for f in st.families)
        print(f"accuracy.py: {n} cases, {', '.join(st.sets)}: "
              + (f"{len(bad)} outside the bounds" if bad else "all within the bounds"))
        return 1 if bad else 0
    md, block = build(st)
    readme = None
    if args.readme:
        with open(args.readme, encoding="utf-8") as f:
            readme = with_block(f.read(), block)
    if args.check:
        same = compare(args.check, md) & (readme is None or compare(args.readme, readme))
        if not same:
            print("\naccuracy.py: the committed tables differ; run validation/accuracy.py "
                  "--out docs --readme README.md to regenerate them", file=sys.stderr)
        return 0 if same else 1
    out = args.out or "."
    with open(os.path.join(out, "accuracy.md"), "w", encoding="utf-8") as f:
        f.write(md)
    if readme is not None:
        with open(args.readme, "w", encoding="utf-8") as f:
            f.write(readme)
    if not args.no_svg:
        plot(os.path.join(out, "accuracy.svg"), st)
    return 0


if __name__ == "__main__":
    sys.exit(main())
