// The searches bisect on a side test over the temperature: -1 while the
// state lies at a higher temperature, +1 once it lies at this one or lower.
// Along a line of constant volume the energy grows with the temperature, in
// the liquid and in the mixture alike, so the test changes sign once; the
// point found is a state only when it meets v and u there.
#include "model/water_state.hpp"

#include <cmath>
#include <limits>

#include "model/if97.hpp"
#include "model/if97_region3.hpp"

namespace vaultmix {
namespace {

constexpr double T_MIN = 273.16;     // K, the triple point
constexpr double T_MAX = 623.15;     // K, 350 degrees C
constexpr double P_MAX = 100e6;      // Pa
constexpr double TOLERANCE = 1e-7;   // relative, on u at the point found
constexpr int STEPS = 200;           // halvings: enough for adjacent doubles

// The boundary in [lo, hi] where side() turns from -1 to +1.
template <class Side>
double bisect(double lo, double hi, Side side) {
    for (int i = 0; i < STEPS && lo < hi; ++i) {
        const double mid = lo + (hi - lo) / 2;
        if (mid <= lo || mid >= hi) break;
        (side(mid) < 0 ? lo : hi) = mid;
    }
    return hi;
}

bool meets(double got, double wanted) {
    return std::fabs(got - wanted) <= TOLERANCE * std::fmax(std::fabs(wanted), 1e3);
}

// The mixture at T with volume v: its quality and energy.
struct Mix {
    double x;
    double u;
    double p;
};
Mix mixture_at(double T, double v) {
    const if97::Saturation s = if97::saturation(T);
    const double x = (v - s.liquid.v) / (s.vapour.v - s.liquid.v);
    return {x, s.liquid.u + x * (s.vapour.u - s.liquid.u), s.p};
}

// Past the dome's edge (quality outside 0 to 1) the temperature is too high
// for this volume on either side.
WaterState find_mixture(double v, double u) {
    const auto side = [&](double T) {
        const Mix m = mixture_at(T, v);
        return m.x < 0.0 || m.x > 1.0 || m.u > u ? 1 : -1;
    };
    WaterState w;
    if (side(T_MIN) > 0) return w;
    const double T = bisect(T_MIN, T_MAX, side);
    const Mix m = mixture_at(T, v);
    if (m.x >= 0.0 && m.x <= 1.0 && meets(m.u, u)) {
        w = {WaterPhase::mixture, m.p, T - 273.15, m.x, m.p};
    }
    return w;
}

// Where the isotherm T of a region has volume v: its pressure, or the side
// of T where there is one (out_of_range -1: a higher T; +1: a lower T), with
// the region's pressure limit at T (for the liquid, the saturation pressure).
struct IsothermPoint {
    int out_of_range;
    double p;
    double psat;
};

// The liquid's pressure at T with volume v, or -1 (volume larger than the
// saturated liquid's: T too low) or +1 (smaller than at 100 MPa: T too high).
IsothermPoint liquid_at(double T, double v) {
    const double psat = if97::saturation_pressure(T);
    if (if97::region1(psat, T).v < v) return {-1, psat, psat};
    if (if97::region1(P_MAX, T).v > v) return {1, P_MAX, psat};
    const double p = bisect(psat, P_MAX, [&](double p) { return if97::region1(p, T).v < v ? 1 : -1; });
    return {0, p, psat};
}

// The temperature from T_MIN to `T_high` at which `region` (explicit in p
// and T) has volume v and energy u, with its pressure there: `at` gives the
// pressure of volume v at T, or the side of T where there is one. Found is
// false when no temperature meets u.
struct Found {
    bool found;
    double T;
    IsothermPoint at;
};
template <class Region, class At>
Found find_by_temperature(double v, double u, double T_high, Region region, At at) {
    const auto side = [&](double T) {
        const IsothermPoint l = at(T, v);
        if (l.out_of_range != 0) return l.out_of_range;
        return region(l.p, T).u > u ? 1 : -1;
    };
    const double T = bisect(T_MIN, T_high, side);
    const IsothermPoint l = at(T, v);
    return {l.out_of_range == 0 && meets(region(l.p, T).u, u), T, l};
}

WaterState find_liquid(double v, double u) {
    const Found f = find_by_temperature(v, u, T_MAX, if97::region1, liquid_at);
    if (!f.found) return {};
    return {WaterPhase::liquid, f.at.p, f.T - 273.15, 0.0, f.at.psat};
}

// Region 3 is explicit in density and temperature, so along the isochore
// of v its energy is a function of T alone: the state is the one T where it
// is u. The search begins a little below the boundary with region 1, where
// the two regions' energies at one volume differ by up to about 2E-5 of
// their value (under 0.01 K along an isochore): a state between the two is
// found here. Up to the critical temperature, the fluid found is the liquid
// when it is denser than at the critical point and at least at the
// saturation pressure; beyond the critical temperature nothing is liquid.
// The saturation pressure is met within a band: the saturated liquid of
// IAPWS-95's steam tables lies by region 3 up to about 0.15 % below the
// saturation line, and would otherwise have no state here (the mixtures
// end at 350 degrees C). A wetter state lies further below: a vapour
// fraction of 1E-3 takes 0.3 % off at 365 degrees C, though less towards
// the critical point, where liquid and vapour grow alike.
constexpr double T_REGION3_FROM = T_MAX - 0.05;  // K
constexpr double SATURATION_BAND = 2e-3;          // relative, below the saturation pressure

WaterState find_region3_liquid(double v, double u) {
    const double rho = 1.0 / v;
    WaterState w;
    if (!(rho >= if97::CRITICAL_DENSITY)) return w;
    const auto side = [&](double T) { return if97::region3(rho, T).u > u ? 1 : -1; };
    const double T = bisect(T_REGION3_FROM, if97::CRITICAL_TEMPERATURE, side);
    const if97::Region3 s = if97::region3(rho, T);
    const double psat = if97::saturation_pressure(T);
    if (meets(s.u, u) && s.p >= psat * (1.0 - SATURATION_BAND) && s.p <= P_MAX) {
        w = {WaterPhase::liquid, s.p, T - 273.15, 0.0, psat};
    }
    return w;
}

// Steam: region 2 from the triple point to 800 degrees C, below the
// saturation pressure up to 350 degrees C and below the boundary with
// region 3 above it (the B23 line), up to 100 MPa; then region 3 less
// dense than at the critical point, between that boundary, the critical
// isotherm and the saturation pressure. Along an isochore the energy grows
// with the temperature, so one bisection finds each.
constexpr double T_STEAM_MAX = 1073.15;  // K, 800 degrees C
constexpr double P_LOWEST = 1.0;         // Pa: steam thinner than this is no release

// The B23 line between regions 2 and 3: pressure (Pa) at T (K), and back.
double b23_pressure(double T) {
    return (0.34805185628969e3 + T * (-0.11671859879975e1 + T * 0.10192970039326e-2)) * 1e6;
}
double b23_temperature(double p) {
    return 0.57254459862746e3 + std::sqrt((p / 1e6 - 0.13918839778870e2) / 0.10192970039326e-2);
}

// The highest pressure of region 2 at T.
double steam_pressure_limit(double T) {
    return T <= T_MAX ? if97::saturation_pressure(T) : std::fmin(b23_pressure(T), P_MAX);
}

// The pressure of region 2 at T with volume v, or the side of T where
// there is one. Along an isochore the pressure rises with T, and the
// saturation pressure and the B23 line faster: a state denser than the
// region allows, or thinner than at P_LOWEST, lies at a higher T (-1). Where
// the limit is 100 MPa (above the B23 line's 863.15 K), the densest steam
// thins out as T rises: a denser state lies at a lower T (+1).
IsothermPoint steam_at(double T, double v) {
    const double top = steam_pressure_limit(T);
    if (if97::region2(top, T).v > v) return {top == P_MAX ? 1 : -1, top, top};
    if (if97::region2(P_LOWEST, T).v < v) return {-1, top, top};
    const double p = bisect(P_LOWEST, top, [&](double p) { return if97::region2(p, T).v < v ? 1 : -1; });
    return {0, p, top};
}

WaterState find_region2_steam(double v, double u) {
    const Found f = find_by_temperature(v, u, T_STEAM_MAX, if97::region2, steam_at);
    if (!f.found) return {};
    return {WaterPhase::vapour, f.at.p, f.T - 273.15, 1.0,
            f.T <= if97::CRITICAL_TEMPERATURE ? if97::saturation_pressure(f.T) : 0.0};
}

// Below the critical temperature a state of region 3 less dense than at the
// critical point is steam only where the pressure rises with the density
// (not inside the saturation dome) and does not exceed the saturation
// pressure (not a supersaturated vapour).
bool stable_steam(double rho, double T, double p) {
    if (T >= if97::CRITICAL_TEMPERATURE) return true;
    return p <= if97::saturation_pressure(T) * (1.0 + SATURATION_BAND) && if97::region3(rho * (1.0 + 1e-6), T).p > p;
}

WaterState find_region3_steam(double v, double u) {
    const double rho = 1.0 / v;
    WaterState w;
    if (!(rho < if97::CRITICAL_DENSITY)) return w;
    const auto side = [&](double T) { return if97::region3(rho, T).u > u ? 1 : -1; };
    const double T = bisect(T_MAX, b23_temperature(P_MAX), side);
    const if97::Region3 s = if97::region3(rho, T);
    if (meets(s.u, u) && s.p <= P_MAX && s.p >= b23_pressure(T) * (1.0 - SATURATION_BAND) &&
        stable_steam(rho, T, s.p)) {
        w = {WaterPhase::vapour, s.p, T - 273.15, 1.0,
             T < if97::CRITICAL_TEMPERATURE ? if97::saturation_pressure(T) : 0.0};
    }
    return w;
}

}  // namespace

WaterState find_water_state(double v, double u) {
    if (!std::isfinite(v) || !std::isfinite(u) || !(v > 0.0)) {
        return {};
    }
    const WaterState mixture = find_mixture(v, u);
    if (mixture.phase == WaterPhase::mixture) return mixture;
    const WaterState liquid = find_liquid(v, u);
    if (liquid.phase == WaterPhase::liquid) return liquid;
    const WaterState dense = find_region3_liquid(v, u);
    if (dense.phase == WaterPhase::liquid) return dense;
    const WaterState steam = find_region2_steam(v, u);
    return steam.phase == WaterPhase::vapour ? steam : find_region3_steam(v, u);
}

}  // namespace vaultmix

namespace vaultmix {
namespace {

double liquid_u(double T) { return if97::saturation(T).liquid.u; }

}  // namespace

double saturated_liquid_T_of_u(double u) {
    if (!(u >= liquid_u(T_MIN) && u <= liquid_u(T_MAX))) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return bisect(T_MIN, T_MAX, [&](double T) { return liquid_u(T) < u ? -1 : 1; }) - 273.15;
}

}  // namespace vaultmix
