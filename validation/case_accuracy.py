#!/usr/bin/python3
"""How far vaultmix's answers to case files lie from an IAPWS-95 balance.

    case_accuracy.py --vaultmix BUILD/vaultmix [--bounds] [--keep DIR]

Writes a few hundred case files (into a temporary directory, or DIR with
--keep), runs vaultmix on each with --json, repeats each case's balance
with IAPWS-95 and prints, for each kind of case, the largest differences in
the final temperature and the total, vapour and air pressures. --bounds
exits 1 when a case of the dense range lies outside BOUNDS, when any case
lies outside IF97_BOUNDS of the IF97 balance, ends other than converged or
lands in the other phase, or when the reference fails its own checks.
Exits 77 when python3-iapws or python3-scipy is missing.

Why: docs/accuracy.md holds the saturated balance of a deck, whose release
is given as its specific volume and energy. A case file states more: the
containment's humidity, several releases, water entering through a break
by its enthalpy, releases by pressure with temperature, quality or state,
and a final state of vapour alone. Each puts IF97 to work in another place
(region 2 for the initial vapour and a superheated final state, region 1
and the saturation line for the releases) and adds a step of the balance
that a deck never takes. Here every step is repeated apart from the
program:

- releases: compressed liquid and steam by pressure and temperature, at the
  density where IAPWS-95's Helmholtz function gives that pressure;
  saturated water by pressure and quality, at the saturation temperature
  of that pressure;
- the initial vapour: at humidity phi, phi times the saturation pressure at
  the containment's temperature, as vapour at that pressure and
  temperature (saturated vapour at 100 %), filling the containment's own
  volume; the air takes the rest of the pressure;
- the final state: a saturated mixture at v = VTOT / MWAT when the energy
  balances at or below the dew point of v, else vapour alone at v above it;
  each root by bisection over the arrays of all the cases at once.

Only the air's constants (R, cv, the 273.15 K reference) and the layout of
the balance are shared with the program.

The dense range and beyond it. IF97 is not IAPWS-95: its internal energies
differ by up to about 0.24 kJ/kg in the states released here (compressed
liquid at 300 degC: IF97 0.24 kJ/kg lower; steam: about 0.1 kJ/kg either
way), which moves the final temperature of a balance dominated by
released water, or by superheated steam, by more than BOUNDS allow. Each
series of cases therefore runs densely up to where IF97 itself stays
within BOUNDS of IAPWS-95, and a few cases on beyond it. Those are held to
a second balance: the same balance with IF97 from python3-iapws (its own
IAPWS97 code, not the program's), which the program must meet within
IF97_BOUNDS in every case, so that what remains against IAPWS-95 is
IF97's own. The cases keep clear of the critical point: releases at most
15.5 MPa, saturated final states below 230 degC.
"""
import argparse
import functools
import json
import os
import subprocess
import sys
import tempfile
import warnings

try:
    import numpy as np
    from iapws import IAPWS95
    from iapws import iapws97
    from scipy.optimize import brentq
    import reference
except ImportError as e:  # the caller reports the skip
    print(f"case_accuracy.py: skipped: {e} (install python3-iapws and python3-scipy)", file=sys.stderr)
    sys.exit(77)

# vaultmix (if97) against the IAPWS-95 balance over the dense range, and
# against the IF97 balance in every case: final temperature (K), and each
# pressure (% of the balance's).
BOUNDS = (0.01, 0.05)
IF97_BOUNDS = (1e-4, 1e-4)

KELVIN = 273.15
RAIR, CVAIR = reference.RAIR, reference.CVAIR
TOP_SATURATED = 350.0  # degC: the highest saturated state sought
TOP_VAPOUR = 800.0     # degC: the highest state of vapour alone


def air_energy(mair, t_c):
    """The air's internal energy (J), zero at 273.15 K as the program's."""
    return mair * CVAIR * ((t_c + KELVIN) - KELVIN)

# ------------------------------------------------------ the two waters


class Iapws95:
    """IAPWS-95 water: python3-iapws' Helmholtz function and
    reference.saturation. SI units, temperatures in degrees C."""
    name = "IAPWS-95"
    _W, _EOS, _COEF = reference._W, reference._eos, reference._COEF
    R = _W.R * 1e3  # J/(kg K)

    def saturation(self, t_c):
        """P (Pa), vl, vv (m3/kg), ul, uv (J/kg) on the saturation line (arrays)."""
        return reference.saturation(t_c)

    def at_density(self, t_c, rho):
        """Pressure (Pa) and internal energy (J/kg) at t_c and rho kg/m3 (arrays)."""
        w = self._W
        t_k = np.asarray(t_c, dtype=float) + KELVIN
        tau, delta = w.Tc / t_k, np.asarray(rho, dtype=float) / w.rhoc
        fiot = self._EOS.MEoS._phi0(w, tau, delta)["fiot"]
        p = rho * self.R * t_k * (1 + delta * self._EOS._phird(tau, delta, self._COEF))
        u = self.R * t_k * tau * (fiot + self._EOS._phirt(tau, delta, self._COEF))
        return p, u

    @functools.lru_cache(maxsize=None)
    def at_pressure(self, p, t_c):
        """Specific volume and internal energy of compressed liquid or steam,
        on the isotherm's branch of the stable phase at p."""
        t_k = t_c + KELVIN
        gas = 0.5 * p / (self.R * t_k)  # half the ideal gas's density: below p
        if t_k < self._W.Tc:
            ps, vl, vv, _, _ = (float(x) for x in self.saturation(t_c))
            lo, hi = (1 / vl, 1300.0) if p > ps else (gas, 1 / vv)
        else:
            lo, hi = gas, 1300.0
        rho = brentq(lambda r: float(self.at_density(t_c, r)[0]) - p, lo, hi, xtol=1e-12, rtol=1e-15)
        return 1 / rho, float(self.at_density(t_c, rho)[1])

    @functools.lru_cache(maxsize=None)
    def saturation_temperature(self, p):
        return brentq(lambda t: float(self.saturation(t)[0]) - p, 0.01, 372.0, xtol=1e-12, rtol=1e-15)


class If97:
    """IF97 water from python3-iapws' own IAPWS97 code: regions 1 and 2 and
    the saturation line, as the program uses them below 350 degC."""
    name = "IF97"
    R = 461.526  # J/(kg K), IF97's

    @staticmethod
    def _region(p, t_c, liquid):
        with warnings.catch_warnings():  # the speed of sound of metastable steam
            warnings.simplefilter("ignore", RuntimeWarning)
            s = (iapws97._Region1 if liquid else iapws97._Region2)(t_c + KELVIN, p / 1e6)
        return s["v"], s["h"] * 1e3 - p * s["v"]

    def _saturated(self, t_c):
        p = iapws97._PSat_T(t_c + KELVIN) * 1e6
        (vl, ul), (vv, uv) = self._region(p, t_c, True), self._region(p, t_c, False)
        return p, vl, vv, ul, uv

    def saturation(self, t_c):
        return np.array([self._saturated(float(t)) for t in np.ravel(t_c)]).T.reshape((5,) + np.shape(t_c))

    def at_density(self, t_c, rho):
        """Steam (region 2) at t_c and rho: its pressure by brentq on v(p, T)."""
        out = []
        for t, r in zip(np.ravel(t_c), np.ravel(np.broadcast_to(rho, np.shape(t_c)))):
            gas = r * self.R * (t + KELVIN)  # the ideal gas's pressure
            p = brentq(lambda p: self._region(p, t, False)[0] - 1 / r, 0.5 * gas, 2.0 * gas, xtol=1e-9, rtol=1e-15)
            out.append((p, self._region(p, t, False)[1]))
        return np.array(out).T.reshape((2,) + np.shape(t_c))

    @functools.lru_cache(maxsize=None)
    def at_pressure(self, p, t_c):
        liquid = t_c + KELVIN < iapws97.Tc and p > iapws97._PSat_T(t_c + KELVIN) * 1e6
        if liquid and t_c > TOP_SATURATED:
            raise ValueError("compressed liquid above 350 degC is IF97's region 3, not held here")
        return self._region(p, t_c, liquid)

    @functools.lru_cache(maxsize=None)
    def saturation_temperature(self, p):
        return iapws97._TSat_P(p / 1e6) - KELVIN


WATERS = (Iapws95(), If97())

# ----------------------------------------------------------------- cases


def num(x):
    """x as a case file states it, without an exponent."""
    return f"{x:.12g}"


class Release:
    """One release as a case file states it: by volume (m3) or mass (kg),
    its water ("pT", Pa, degC), ("px", Pa, quality) or ("h", J/kg, None)."""

    def __init__(self, name, by, amount, how, a, b=None):
        self.name, self.by, self.amount, self.how, self.a, self.b = name, by, amount, how, a, b

    def toml(self):
        unit = "m3" if self.by == "volume" else "kg"
        lines = ["[[release]]", f'name = "{self.name}"', f'{self.by} = "{num(self.amount)} {unit}"']
        if self.how == "h":
            return lines + [f'enthalpy = "{num(self.a / 1e3)} kJ/kg"']
        lines.append(f'pressure = "{num(self.a / 1e6)} MPa"')
        if self.how == "pT":
            lines.append(f'temperature = "{num(self.b)} degC"')
        elif self.b in (0.0, 1.0):
            lines.append(f'state = "saturated {"liquid" if self.b == 0.0 else "steam"}"')
        else:
            lines.append(f"quality = {num(self.b)}")
        return lines

    def state(self, water):
        """(v m3/kg, u J/kg) of the water released, stated by pressure."""
        if self.how == "pT":
            return water.at_pressure(self.a, self.b)
        _, vl, vv, ul, uv = (float(x) for x in water.saturation(water.saturation_temperature(self.a)))
        return vl + self.b * (vv - vl), ul + self.b * (uv - ul)

    def inventory(self, water):
        """(mass kg, energy J, volume m3): m u for a volume, m h for a mass."""
        if self.how == "h":
            return self.amount, self.amount * self.a, 0.0
        v, u = self.state(water)
        if self.by == "volume":
            m = self.amount / v
            return m, m * u, self.amount
        return self.amount, self.amount * (u + self.a * v), 0.0


@functools.lru_cache(maxsize=None)
def initial_vapour(water, t_c, humidity):
    """(partial pressure Pa, specific volume m3/kg, energy J/kg) of the
    containment's vapour at humidity 0 to 1; None when dry."""
    if humidity == 0.0:
        return None
    ps, _, vv, _, uv = (float(x) for x in water.saturation(t_c))
    if humidity == 1.0:
        return ps, vv, uv
    return (humidity * ps,) + tuple(water.at_pressure(humidity * ps, t_c))


class Case:
    """A containment (m3, Pa, degC, humidity %) and its releases; dense
    False for a case beyond the dense range."""

    def __init__(self, kind, label, containment, releases, dense=True):
        self.kind, self.label, self.containment, self.releases = kind, label, containment, releases
        self.dense = dense
        self.ours, self.ref = None, {}

    def toml(self):
        vol, p, t_c, phi = self.containment
        lines = [f'title = "{self.label}"', 'properties = "if97"', "", "[containment]",
                 f'volume = "{num(vol)} m3"', f'pressure = "{num(p / 1e3)} kPa"',
                 f'temperature = "{num(t_c)} degC"', f'humidity = "{num(phi)} %"']
        for r in self.releases:
            lines += [""] + r.toml()
        return "\n".join(lines) + "\n"

    def totals(self, water):
        """(MAIR kg, MWAT kg, UTOT J, VTOT m3) with the given water."""
        vol, p, t_c, phi = self.containment
        vapour = initial_vapour(water, t_c, phi / 100.0)
        pv, mwat, utot = 0.0, 0.0, 0.0
        if vapour is not None:
            pv, vv, uv = vapour
            mwat = vol / vv
            utot = mwat * uv
        mair = vol * (p - pv) / ((t_c + KELVIN) * RAIR)
        utot += air_energy(mair, t_c)
        vtot = vol
        for r in self.releases:
            m, e, v = r.inventory(water)
            mwat, utot, vtot = mwat + m, utot + e, vtot + v
        return mair, mwat, utot, vtot

# ------------------------------------------------------ the final states


def bisect(f, lo, hi):
    """Roots of the arrays' function f between lo and hi (arrays), where f
    changes sign, to 1e-9 K."""
    lo, hi = np.array(lo, dtype=float), np.array(hi, dtype=float)
    flo = f(lo)
    while np.any(hi - lo > 1e-9):
        mid = lo + (hi - lo) / 2
        fm = f(mid)
        left = np.sign(fm) == np.sign(flo)
        lo, flo = np.where(left, mid, lo), np.where(left, fm, flo)
        hi = np.where(left, hi, mid)
    return lo + (hi - lo) / 2


def final_states(water, mair, mwat, utot, vtot):
    """Arrays over the cases: final temperature (degC), total, vapour and
    air pressure (Pa), whether the state is saturated, the dew point of its
    specific volume (degC) and the energy balance's residual (J)."""
    v = vtot / mwat
    # The dew point of v: where the saturated vapour's volume is v.
    thin = float(water.saturation(0.01)[2]) <= v
    dew = np.full_like(v, 0.01)
    if np.any(~thin):
        dew[~thin] = bisect(lambda t: water.saturation(t)[2] - v[~thin],
                            np.full(np.sum(~thin), 0.01), np.full(np.sum(~thin), TOP_SATURATED))

    def mixture(t, i):  # residual, vapour and air pressure of a saturated mixture at t
        ps, vl, vv, ul, uv = water.saturation(t)
        x = (v[i] - vl) / (vv - vl)
        pa = (t + KELVIN) * RAIR * mair[i] / (vtot[i] - vl * (1 - x) * mwat[i])
        return utot[i] - air_energy(mair[i], t) - mwat[i] * (ul + x * (uv - ul)), ps, pa

    def vapour(t, i):  # and of vapour alone
        pv, u = water.at_density(t, 1 / v[i])
        return utot[i] - air_energy(mair[i], t) - mwat[i] * u, pv, (t + KELVIN) * RAIR * mair[i] / vtot[i]

    every = np.arange(len(v))
    steam = mixture(dew, every)[0] > 0.0  # energy to spare at the dew point: vapour alone
    t, pv, pa, res = (np.empty_like(v) for _ in range(4))
    for i, balance, lo, hi in ((every[steam], vapour, dew, np.full_like(v, TOP_VAPOUR)),
                               (every[~steam], mixture, np.full_like(v, 0.01), dew)):
        if len(i):
            t[i] = bisect(lambda x: balance(x, i)[0], lo[i], hi[i])
            res[i], pv[i], pa[i] = balance(t[i], i)
    return t, pv + pa, pv, pa, ~steam, dew, res


def run_balance(water, cases):
    """Each case's final state with the given water, in case.ref[water.name]."""
    tot = np.array([c.totals(water) for c in cases]).T
    t, p, pv, pa, sat, dew, res = final_states(water, *tot)
    for i, c in enumerate(cases):
        c.ref[water.name] = {"t": t[i], "p": p[i], "pv": pv[i], "pa": pa[i], "dew": dew[i],
                             "saturated": bool(sat[i]), "residual": res[i] / tot[2][i], "totals": tot[:, i]}

# ----------------------------------------------------- the kinds of cases

LARGE = (50970.0, 101300.0, 26.85)  # m3, Pa, degC
COMPACT = (7000.0, 100000.0, 45.0)
COLD = (20000.0, 100000.0, 15.0)
SMALL = (500.0, 100000.0, 20.0)
BOXES = {"large": LARGE, "compact": COMPACT, "cold": COLD, "small": SMALL}
SAT_LIQUID_155 = ("px", 15.5e6, 0.0)

KINDS = {}  # key: (words, the function that makes its cases)


def kind(key, words):
    def register(make):
        KINDS[key] = (words, make)
        return make
    return register


def series(lo, top, n=8, beyond=None):
    """(amount, dense): n amounts from lo to top, evenly on a log scale, and
    three more on to `beyond`, outside the dense range."""
    out = [(float(f"{x:.4g}"), True) for x in np.geomspace(lo, top, n)]
    if beyond:
        out += [(float(f"{x:.4g}"), False) for x in np.geomspace(top, beyond, 4)[1:]]
    return out


@kind("humidity", "humidity 0, 40 and 100 %; saturated liquid at 15.5 MPa by volume")
def humidity_cases():
    for box, top in (("large", 3000.0), ("compact", 420.0), ("cold", 1200.0)):
        for phi in (0.0, 40.0, 100.0):
            for vol, dense in series(top / 600, top, 10):
                yield Case("humidity", f"{box} {phi:g} %, {vol:g} m3", (*BOXES[box], phi),
                           [Release("primary", "volume", vol, *SAT_LIQUID_155)], dense)


@kind("several", "up to four releases at once: volume and mass, liquid and steam")
def several_cases():
    for s, dense in series(0.05, 4.0, 14):
        yield Case("several", f"large 40 %, four releases x{s:g}", (*LARGE, 40.0), [
            Release("primary", "volume", 354.0 * s, *SAT_LIQUID_155),
            Release("pressuriser", "volume", 30.0 * s, "px", 15.5e6, 1.0),
            Release("secondary", "mass", 52000.0 * s, "h", 1267e3),
            Release("steam-line", "mass", 20000.0 * s, "pT", 6e6, 300.0)], dense)
    for s, dense in series(0.1, 1.0, 8, beyond=3.0):
        yield Case("several", f"compact 100 %, two releases x{s:g}", (*COMPACT, 100.0), [
            Release("vessel", "volume", 60.0 * s, "pT", 15.5e6, 300.0),
            Release("feedwater", "mass", 40000.0 * s, "pT", 7e6, 230.0)], dense)


@kind("enthalpy", "mass by enthalpy, 419 to 2780 kJ/kg")
def enthalpy_cases():
    for h, phi, top, beyond in ((419e3, 100.0, 2e5, None), (1267e3, 100.0, 4e5, None),
                                (2000e3, 40.0, 2e5, None), (2780e3, 40.0, 2.5e4, 1e5)):
        for m, dense in series(top / 300, top, 9, beyond):
            yield Case("enthalpy", f"large {phi:g} %, {m:g} kg at {h / 1e3:g} kJ/kg", (*LARGE, phi),
                       [Release("break", "mass", m, "h", h)], dense)


def water_words(how, a, b):
    if how == "pT":
        return f"{a / 1e6:g} MPa, {b:g} degC"
    return f"{a / 1e6:g} MPa, " + {0.0: "saturated liquid", 1.0: "saturated steam"}.get(b, f"quality {b:g}")


def amount_words(by, amount):
    return f"{amount:g} {'m3' if by == 'volume' else 'kg'}"


@kind("liquid p,T", "compressed liquid by pressure and temperature, volume and mass")
def liquid_cases():
    for by, p, t_c, top, beyond in (("volume", 15.5e6, 300.0, 400.0, 2000.0),
                                    ("volume", 15.5e6, 330.0, 1000.0, 3000.0),
                                    ("mass", 7e6, 230.0, 3e5, None),
                                    ("mass", 1e6, 150.0, 1e5, 4e5)):
        for amount, dense in series(top / 300, top, 8, beyond):
            yield Case("liquid p,T", f"large 100 %, {amount_words(by, amount)} at {water_words('pT', p, t_c)}",
                       (*LARGE, 100.0), [Release("break", by, amount, "pT", p, t_c)], dense)


@kind("steam p,T", "superheated steam by pressure and temperature, volume and mass")
def steam_cases():
    for by, p, t_c, top, beyond in (("mass", 7e6, 300.0, 6000.0, 1.5e5), ("mass", 1e6, 250.0, 3000.0, 1.5e5),
                                    ("mass", 10e6, 500.0, 5000.0, 1e5), ("mass", 0.3e6, 200.0, 4000.0, 1.5e5),
                                    ("volume", 7e6, 300.0, 300.0, 3000.0)):
        for amount, dense in series(top / 300, top, 8, beyond):
            yield Case("steam p,T", f"large 40 %, {amount_words(by, amount)} at {water_words('pT', p, t_c)}",
                       (*LARGE, 40.0), [Release("steam", by, amount, "pT", p, t_c)], dense)


@kind("sat. steam", "saturated steam by pressure and state, volume and mass")
def saturated_steam_cases():
    for box, phi, by, p, top, beyond in (("large", 100.0, "mass", 15.5e6, 1.5e5, None),
                                         ("large", 100.0, "mass", 7e6, 1.5e4, 1.5e5),
                                         ("compact", 40.0, "mass", 1e6, 1000.0, 2e4),
                                         ("large", 100.0, "volume", 15.5e6, 800.0, None)):
        for amount, dense in series(top / 300, top, 8, beyond):
            yield Case("sat. steam", f"{box} {phi:g} %, {amount_words(by, amount)} at {water_words('px', p, 1.0)}",
                       (*BOXES[box], phi), [Release("steam", by, amount, "px", p, 1.0)], dense)


@kind("p, quality", "saturated mixture by pressure and quality, volume and mass")
def quality_cases():
    for p, x, by, top, beyond in ((0.5e6, 0.05, "mass", 8e4, 1.6e5), (0.5e6, 0.3, "mass", 1.5e5, None),
                                  (0.5e6, 0.7, "mass", 1.5e5, None), (7e6, 0.05, "volume", 800.0, 1600.0),
                                  (7e6, 0.3, "volume", 1500.0, None), (7e6, 0.7, "mass", 1.5e5, None),
                                  (15.5e6, 0.05, "volume", 1500.0, None), (15.5e6, 0.3, "volume", 1500.0, None),
                                  (15.5e6, 0.7, "mass", 1.5e5, None)):
        for amount, dense in series(top / 100, top, 5, beyond):
            yield Case("p, quality", f"large 40 %, {amount_words(by, amount)} at {water_words('px', p, x)}",
                       (*LARGE, 40.0), [Release("break", by, amount, "px", p, x)], dense)


@kind("superheated", "final state of vapour alone: steam into dry and humid air")
def superheated_cases():
    for phi in (0.0, 40.0):
        for m, dense in series(20.0, 700.0, 8):
            yield Case("superheated", f"large {phi:g} %, {m:g} kg at 7 MPa, saturated steam", (*LARGE, phi),
                       [Release("steam", "mass", m, "px", 7e6, 1.0)], dense)
        for m, dense in series(10.0, 80.0, 8, beyond=250.0):
            yield Case("superheated", f"small {phi:g} %, {m:g} kg at 10 MPa, 500 degC", (*SMALL, phi),
                       [Release("steam", "mass", m, "pT", 10e6, 500.0)], dense)


def all_cases():
    return [c for _, make in KINDS.values() for c in make()]

# ------------------------------------------------------------ both sides


def run_program(vaultmix, cases, folder):
    """Each case's `final` and `totals` from vaultmix --json, or its exit status."""
    env = dict(os.environ, SOURCE_DATE_EPOCH="0")
    for i, c in enumerate(cases):
        path = os.path.join(folder, f"case{i:03d}.toml")
        with open(path, "w", encoding="utf-8") as f:
            f.write(c.toml())
        out = path[:-5] + ".json"
        done = subprocess.run([vaultmix, path, "--json", out], env=env, capture_output=True, text=True)
        if done.returncode != 0:
            c.ours = {"status": done.returncode, "stderr": done.stderr.strip()}
            continue
        with open(out, encoding="utf-8") as f:
            answer = json.load(f)
        c.ours = dict(answer["final"], status=0, totals=answer["totals"])


def differences(c, name="IAPWS-95"):
    """(dT K, dP %, dPv %, dPa %): ours less the named balance's."""
    o, r = c.ours, c.ref[name]
    return (o["temperature_degC"] - r["t"],
            100 * (o["total_pressure_Pa"] - r["p"]) / r["p"],
            100 * (o["vapour_pressure_Pa"] - r["pv"]) / r["pv"],
            100 * (o["air_pressure_Pa"] - r["pa"]) / r["pa"])


def outside(d, bounds):
    return not (abs(d[0]) <= bounds[0] and all(abs(x) <= bounds[1] for x in d[1:]))


def figures(c, name):
    o, r = c.ours, c.ref[name]
    mair, mwat, utot, vtot = r["totals"]
    return (f"ours {o['temperature_degC']:.4f} degC, {o['total_pressure_Pa']:.1f} / "
            f"{o['vapour_pressure_Pa']:.1f} / {o['air_pressure_Pa']:.1f} Pa, water "
            f"{o['totals']['water_kg']:.8g} kg, energy {o['totals']['energy_J']:.8g} J; {name} "
            f"{r['t']:.4f} degC, {r['p']:.1f} / {r['pv']:.1f} / {r['pa']:.1f} Pa, water {mwat:.8g} kg, "
            f"energy {utot:.8g} J")


def problems(c):
    """What keeps a case from holding its bounds, in words."""
    o, r = c.ours, c.ref["IAPWS-95"]
    if o["status"] != 0:
        return [f"vaultmix exited {o['status']}: {o['stderr']}"]
    bad = []
    if o["ending"] != "converged":
        bad.append(f"ended {o['ending']}")
    phase = "saturated" if r["saturated"] else "superheated"
    if o["phase"] != phase and abs(r["t"] - r["dew"]) > 0.01:
        bad.append(f"phase {o['phase']}, the reference's {phase} ({r['t'] - r['dew']:+.4f} K from the dew point)")
    for name, bounds, held in (("IAPWS-95", BOUNDS, c.dense), ("IF97", IF97_BOUNDS, True)):
        d = differences(c, name)
        if held and outside(d, bounds):
            bad.append(f"against {name} off by {d[0]:+.6f} K, P {d[1]:+.5f} %, Pv {d[2]:+.5f} %, "
                       f"Pa {d[3]:+.5f} %, bounds {bounds[0]} K and {bounds[1]} % ({figures(c, name)})")
    return bad

# --------------------------------------------------- the reference's checks


def reference_checks(cases):
    """Messages where the reference does not hold: its saturation and its
    single-phase states against the library's IAPWS95 class, each balance's
    residual."""
    water = WATERS[0]
    bad = []
    worst = reference.check_saturation([1.0, 15.0, 26.85, 100.0, 200.0, 285.0, 345.0])
    if worst > 1e-9:
        bad.append(f"saturation differs from python3-iapws IAPWS95 by {worst:.2e}")
    states = {(r.a, r.b) for c in cases for r in c.releases if r.how == "pT"}
    states |= {(c.containment[3] / 100 * float(water.saturation(c.containment[2])[0]), c.containment[2])
               for c in cases if 0 < c.containment[3] < 100}
    for p, t_c in sorted(states):
        v, u = water.at_pressure(p, t_c)
        lib = IAPWS95(P=p / 1e6, T=t_c + KELVIN)
        off = max(abs(v - lib.v) / lib.v, abs(u - lib.u * 1e3) / abs(lib.u * 1e3))
        if off > 1e-7:
            bad.append(f"water at {p:g} Pa, {t_c:g} degC differs from IAPWS95 by {off:.2e}")
    for c in cases:
        r = c.ref["IAPWS-95"]
        if not r["saturated"]:  # vapour alone: the library at the same density and temperature
            mair, mwat, utot, vtot = r["totals"]
            lib = IAPWS95(T=r["t"] + KELVIN, rho=mwat / vtot)
            off = abs(lib.P * 1e6 - r["pv"]) / r["pv"]
            if off > 1e-9:
                bad.append(f"{c.label}: final vapour pressure differs from IAPWS95 by {off:.2e}")
        for w in WATERS:
            res = c.ref[w.name]["residual"]
            if not abs(res) < 1e-10:
                bad.append(f"{c.label}: the {w.name} balance leaves {res:.1e} of the energy")
    return bad

# ------------------------------------------------------------------ table


def row(key, group):
    d = np.array([differences(c) for c in group])
    worst = [d[np.argmax(np.abs(d[:, k])), k] for k in range(4)]
    temps = [c.ref["IAPWS-95"]["t"] for c in group]
    phases = sorted({"saturated" if c.ref["IAPWS-95"]["saturated"] else "superheated" for c in group})
    return (f"| {key} | {len(group)} | {min(temps):.1f} to {max(temps):.1f} | {', '.join(phases)} | "
            f"{worst[0]:+.4f} | {worst[1]:+.4f} | {worst[2]:+.4f} | {worst[3]:+.4f} |")


def dense_table(cases):
    """Per kind, over the dense range: the cases' range and the largest
    differences from the IAPWS-95 balance."""
    rows = ["| Kind | Cases | Final T (°C) | Final state | ΔT (K) | ΔP (%) | ΔPv (%) | ΔPa (%) |",
            "|---|---:|---:|---|---:|---:|---:|---:|"]
    ok = [c for c in cases if c.ours["status"] == 0 and c.dense]
    for key in KINDS:
        group = [c for c in ok if c.kind == key]
        if group:
            rows.append(row(key, group))
    return rows + [row("all", ok)]


def beyond_table(cases):
    """Per kind, beyond the dense range: the largest differences of vaultmix
    and of the IF97 balance from IAPWS-95's, and of vaultmix from the IF97
    balance."""
    rows = ["| Kind | Cases | Final T (°C) | ΔT (K) | ΔP (%) | IF97 balance: ΔT (K) | ΔP (%) | "
            "vaultmix less IF97 balance: ΔT (K) | ΔP (%) |",
            "|---|---:|---:|---:|---:|---:|---:|---:|---:|"]
    for key in KINDS:
        group = [c for c in cases if c.kind == key and not c.dense and c.ours["status"] == 0]
        if not group:
            continue
        ours = np.array([differences(c) for c in group])
        if97 = np.array([[c.ref["IF97"]["t"] - c.ref["IAPWS-95"]["t"],
                          100 * (c.ref["IF97"]["p"] - c.ref["IAPWS-95"]["p"]) / c.ref["IAPWS-95"]["p"]]
                         for c in group])
        apart = np.abs(np.array([differences(c, "IF97") for c in group]))
        temps = [c.ref["IAPWS-95"]["t"] for c in group]
        worst = [a[np.argmax(np.abs(a))] for a in (ours[:, 0], ours[:, 1], if97[:, 0], if97[:, 1])]
        rows.append(f"| {key} | {len(group)} | {min(temps):.1f} to {max(temps):.1f} | "
                    + " | ".join(f"{w:+.4f}" for w in worst)
                    + f" | {apart[:, 0].max():.1e} | {apart[:, 1:].max():.1e} |")
    return rows


def states_table(cases):
    """The released waters: IAPWS-95's specific volume and energy, and how
    far IF97's lie from them."""
    rows = ["| Released water | v (m3/kg) | u (kJ/kg) | IF97 less IAPWS-95: v (%) | u (kJ/kg) |",
            "|---|---:|---:|---:|---:|"]
    seen = {(r.how, r.a, r.b) for c in cases for r in c.releases if r.how != "h"}
    for how, a, b in sorted(seen):
        (v95, u95), (v97, u97) = (Release("", "volume", 1.0, how, a, b).state(w) for w in WATERS)
        rows.append(f"| {water_words(how, a, b)} | {v95:.6g} | {u95 / 1e3:.3f} | "
                    f"{100 * (v97 - v95) / v95:+.4f} | {(u97 - u95) / 1e3:+.3f} |")
    return rows


def largest(cases):
    """Lines naming the dense case of largest difference in each quantity,
    with both sides' figures; and the largest against the IF97 balance."""
    ok = [c for c in cases if c.ours["status"] == 0]
    dense = [c for c in ok if c.dense]
    lines = []
    for k, (what, ours, ref, unit) in enumerate((
            ("ΔT", "temperature_degC", "t", "°C"), ("ΔP", "total_pressure_Pa", "p", "Pa"),
            ("ΔPv", "vapour_pressure_Pa", "pv", "Pa"), ("ΔPa", "air_pressure_Pa", "pa", "Pa"))):
        c = max(dense, key=lambda c: abs(differences(c)[k]))
        fmt = ".4f" if k == 0 else ".1f"
        lines.append(f"- {what} {differences(c)[k]:+.4f} {'K' if k == 0 else '%'}: {c.label} ({c.kind}), "
                     f"{c.ours[ours]:{fmt}} against {c.ref['IAPWS-95'][ref]:{fmt}} {unit}")
    d = np.abs(np.array([differences(c, "IF97") for c in ok]))
    lines.append(f"- against the IF97 balance, all {len(ok)} cases: within {d[:, 0].max():.1e} K "
                 f"and {d[:, 1:].max():.1e} %")
    return lines

# ------------------------------------------------------------------- main


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--vaultmix", required=True, help="the vaultmix binary")
    ap.add_argument("--bounds", action="store_true", help="exit 1 when a case lies outside its bounds")
    ap.add_argument("--keep", metavar="DIR", help="write the case files and answers here and keep them")
    args = ap.parse_args()
    if not os.access(args.vaultmix, os.X_OK):
        ap.error(f"{args.vaultmix} is not an executable program")
    cases = all_cases()
    if args.keep:
        os.makedirs(args.keep, exist_ok=True)
        run_program(args.vaultmix, cases, args.keep)
    else:
        with tempfile.TemporaryDirectory(prefix="case_accuracy.") as folder:
            run_program(args.vaultmix, cases, folder)
    for water in WATERS:
        run_balance(water, cases)
    n = sum(c.dense for c in cases)
    print(f"vaultmix (if97) less the IAPWS-95 balance, {n} case files of the dense range; "
          f"bounds {BOUNDS[0]} K and {BOUNDS[1]} %:\n")
    print("\n".join(dense_table(cases)))
    print("\nLargest differences:")
    print("\n".join(largest(cases)))
    print(f"\nBeyond the dense range, {len(cases) - n} case files, held to the IF97 balance "
          f"({IF97_BOUNDS[0]} K and {IF97_BOUNDS[1]} %):\n")
    print("\n".join(beyond_table(cases)))
    print("\nThe released waters:\n")
    print("\n".join(states_table(cases)))
    bad = [f"{c.label} ({c.kind}): {p}" for c in cases for p in problems(c)]
    if args.bounds:
        bad += reference_checks(cases)
    for line in bad[:40]:
        print(f"case_accuracy.py: {line}", file=sys.stderr)
    print(f"\ncase_accuracy.py: {len(cases)} cases: " + (f"{len(bad)} problems" if bad else "all within the bounds"))
    return 1 if bad and args.bounds else 0


if __name__ == "__main__":
    sys.exit(main())
