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

// The liquid's pressure at T with volume v, or -1 (volume larger than the
// saturated liquid's: T too low) or +1 (smaller than at 100 MPa: T too high).
struct Liquid {
    int out_of_range;
    double p;
    double psat;
};
Liquid liquid_at(double T, double v) {
    const double psat = if97::saturation_pressure(T);
    if (if97::region1(psat, T).v < v) return {-1, psat, psat};
    if (if97::region1(P_MAX, T).v > v) return {1, P_MAX, psat};
    const double p = bisect(psat, P_MAX, [&](double p) { return if97::region1(p, T).v < v ? 1 : -1; });
    return {0, p, psat};
}

WaterState find_liquid(double v, double u) {
    const auto side = [&](double T) {
        const Liquid l = liquid_at(T, v);
        if (l.out_of_range != 0) return l.out_of_range;
        return if97::region1(l.p, T).u > u ? 1 : -1;
    };
    WaterState w;
    const double T = bisect(T_MIN, T_MAX, side);
    const Liquid l = liquid_at(T, v);
    if (l.out_of_range == 0 && meets(if97::region1(l.p, T).u, u)) {
        w = {WaterPhase::liquid, l.p, T - 273.15, 0.0, l.psat};
    }
    return w;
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

}  // namespace

WaterState find_water_state(double v, double u) {
    if (!std::isfinite(v) || !std::isfinite(u) || !(v > 0.0)) {
        return {};
    }
    const WaterState mixture = find_mixture(v, u);
    if (mixture.phase == WaterPhase::mixture) return mixture;
    const WaterState liquid = find_liquid(v, u);
    return liquid.phase == WaterPhase::liquid ? liquid : find_region3_liquid(v, u);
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
