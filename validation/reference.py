"""The reference side of the accuracy study: IAPWS-95 saturated water from
python3-iapws, and vaultmix's own mass and energy balance with those
properties in place of the program's.

The saturation state is the phase equilibrium of python3-iapws' IAPWS-95
Helmholtz functions, solved by Newton's method for whole arrays of
temperatures at once (the library's own solver takes one temperature at a
time and is some thousand times slower). check_saturation() holds the result
to the library's IAPWS95 class.
"""
import numpy as np
import iapws.iapws95 as _eos
from iapws import IAPWS95
from scipy.optimize import brentq

# iapws takes exp and log from scipy, whose copies of numpy's functions
# raise a deprecation warning at every call. The functions they wrap give
# the same values without it.
for _name in ("exp", "log"):
    _f = getattr(_eos, _name)
    setattr(_eos, _name, getattr(_f, "__wrapped__", _f))

RAIR = 287.0606918456121  # J/(kg K), as the program
CVAIR = 1014.0 - RAIR

_W = IAPWS95()
_COEF = _W._constants


def _phases(tau, delta):
    """J, K of the equal-pressure and equal-Gibbs-energy conditions at the
    reduced density delta, and their derivatives in delta."""
    h = 1e-6 * delta
    fird = _eos._phird(tau, delta, _COEF)
    firdd = (_eos._phird(tau, delta + h, _COEF) - _eos._phird(tau, delta - h, _COEF)) / (2 * h)
    fir = _eos._phir(tau, delta, _COEF)
    j = delta * (1 + delta * fird)
    k = delta * fird + fir + np.log(delta)
    dj = 1 + 2 * delta * fird + delta * delta * firdd
    dk = 2 * fird + delta * firdd + 1 / delta
    return j, k, dj, dk


def _densities(t_k):
    """Saturated liquid and vapour reduced densities at t_k kelvin (arrays)."""
    tau = _W.Tc / t_k
    dl = _W._Liquid_Density(t_k) / _W.rhoc
    dg = _W._Vapor_Density(t_k) / _W.rhoc
    settled = False
    for _ in range(50):
        jl, kl, djl, dkl = _phases(tau, dl)
        jg, kg, djg, dkg = _phases(tau, dg)
        f1, f2 = kg - kl, jg - jl
        det = -dkl * djg + dkg * djl
        sl = (f1 * djg - dkg * f2) / det  # Newton step: J (sl, sg) = -f
        sg = (f1 * djl - dkl * f2) / det
        dl, dg = dl - sl, dg - sg
        if settled:  # one step past 1e-10 reaches the rounding floor (about 3e-14)
            return tau, dl, dg
        settled = max(np.max(np.abs(sl / dl)), np.max(np.abs(sg / dg))) < 1e-10
    raise ArithmeticError("IAPWS-95 saturation did not converge")


def saturation(t_c):
    """IAPWS-95 saturation at t_c degrees C (array or scalar): P (Pa),
    vl, vv (m3/kg), ul, uv (J/kg), each an array of t_c's shape."""
    t_k = np.asarray(t_c, dtype=float) + 273.15
    tau, dl, dg = _densities(t_k)
    fl = _eos._phir(tau, dl, _COEF)
    fg = _eos._phir(tau, dg, _COEF)
    ps = _W.R * t_k * dl * dg * _W.rhoc / (dl - dg) * (fl - fg + np.log(dl / dg))  # kPa
    fiot = _eos.MEoS._phi0(_W, tau, dl)["fiot"]  # the ideal part does not depend on density

    def u(delta):  # kJ/kg, as the library forms it: h - P v
        h = _W.R * t_k * (1 + tau * (fiot + _eos._phirt(tau, delta, _COEF))
                          + delta * _eos._phird(tau, delta, _COEF))
        return h - ps / (delta * _W.rhoc)

    return (ps * 1e3, 1 / (dl * _W.rhoc), 1 / (dg * _W.rhoc), u(dl) * 1e3, u(dg) * 1e3)


def check_saturation(temps):
    """The largest relative difference between saturation() and the library's
    IAPWS95 class over temps (degrees C), in any of the five properties."""
    ours = saturation(np.asarray(temps, dtype=float))
    worst = 0.0
    for i, t in enumerate(temps):
        s = IAPWS95(T=t + 273.15, x=0.5)
        lib = (s.P * 1e6, s.Liquid.v, s.Gas.v, s.Liquid.u * 1e3, s.Gas.u * 1e3)
        worst = max(worst, max(abs(o[i] - l) / abs(l) for o, l in zip(ours, lib)))
    return worst

# ------------------------------------------------------------------ balance


class Family:
    """A containment and the liquid released into it; VPS varies.

    The reference balance is the program's: the initial vapour saturated at
    TCONT, the air an ideal gas, all the water a saturated mixture filling
    VCONT + VPS at the final temperature."""

    def __init__(self, vcont, pcont, tcont, trefk, vspps, ups):
        self.vcont, self.pcont, self.tcont, self.trefk = vcont, pcont, tcont, trefk
        self.vspps, self.ups = vspps, ups
        p0, _, vv0, _, uv0 = (float(x) for x in saturation(tcont))
        self.mvap0 = vcont / vv0
        self.mair = vcont * (pcont - p0) / ((tcont + 273.15) * RAIR)
        self.u0 = self.mvap0 * uv0 + self.mair * CVAIR * ((tcont + 273.15) - trefk)

    def deck(self, vps):
        return (self.vcont, self.pcont, self.tcont, self.trefk, float(vps), self.vspps, self.ups)

    def release_for(self, t_c):
        """The releases VPS (m3) whose reference final temperature is t_c.

        The balance is linear in the released mass m at a given temperature:
        the water's energy is mwat ul + (vtot - mwat vl) r with
        r = (uv - ul) / (vv - vl), mwat = mvap0 + m, vtot = vcont + m vspps."""
        t_c = np.asarray(t_c, dtype=float)
        _, vl, vv, ul, uv = saturation(t_c)
        r = (uv - ul) / (vv - vl)
        uair = self.mair * CVAIR * ((t_c + 273.15) - self.trefk)
        m = (uair + self.mvap0 * (ul - vl * r) + self.vcont * r - self.u0) / (
            self.ups - ul + (vl - self.vspps) * r)
        return m * self.vspps

    def final_state(self, vps, t_c):
        """(TFIN, PTFIN, PVFIN, PAFIN) of releases vps at their final temperatures t_c."""
        vps, t_c = np.asarray(vps, dtype=float), np.asarray(t_c, dtype=float)
        pv, vl, vv, _, _ = saturation(t_c)
        mwat = self.mvap0 + vps / self.vspps
        vtot = self.vcont + vps
        x = (vtot / mwat - vl) / (vv - vl)
        pa = (t_c + 273.15) * RAIR * self.mair / (vtot - vl * (1.0 - x) * mwat)
        return t_c, pv + pa, pv, pa

    def residual(self, vps, t_c):
        """The balance's residual (J) of releases vps at temperatures t_c, formed
        as the program forms it: initial energy less air and water energy."""
        vps, t_c = np.asarray(vps, dtype=float), np.asarray(t_c, dtype=float)
        _, vl, vv, ul, uv = saturation(t_c)
        mwat = self.mvap0 + vps / self.vspps
        x = ((self.vcont + vps) / mwat - vl) / (vv - vl)
        uair = self.mair * CVAIR * ((t_c + 273.15) - self.trefk)
        return (self.u0 + vps / self.vspps * self.ups) - uair - mwat * (ul + x * (uv - ul))

    def solve(self, vps, lo, hi):
        """The reference final temperature of a release of vps m3, between lo
        and hi degrees C."""
        return brentq(lambda t: float(self.release_for(t)) - vps, lo, hi,
                      xtol=1e-9, rtol=1e-13, maxiter=200)
