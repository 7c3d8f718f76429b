// The initial inventory in the run's own order of operations, so that a
// case that states a deck's figures gets the deck's bits; the vapour alone
// by IF97 region 2 (or the fits as an ideal gas).
#include "model/case_balance.hpp"

#include <cmath>

#include "model/if97.hpp"
#include "model/property_set.hpp"

namespace vaultmix {

InitialState initial_state(const CaseInventory& c, RangeWatch* watch) {
    InitialState s;
    MixState& state = s.state;
    const Containment& k = c.containment;
    state.properties = c.properties;
    state.TREFK = c.air.TREFK;
    double VTOT = k.volume;
    for (const ReleaseInventory& r : c.releases) {
        if (r.volume != 0.0) VTOT = VTOT + r.volume;
    }
    state.VTOT = VTOT;
    SaturationProperties sat(c.properties);
    if (k.humidity > 0.0) {
        s.PVAP0 = sat.PSAT(watch, k.temperature);
        double UVAP0 = 0.0;
        if (k.humidity == 1.0) {
            s.VVAP0 = sat.VVSAT(watch, k.temperature);
            UVAP0 = sat.UVSAT(watch, k.temperature);
        } else if (c.properties == PropertySet::fits) {
            s.VVAP0 = sat.VVSAT(watch, k.temperature) / k.humidity;
            UVAP0 = sat.UVSAT(watch, k.temperature);
            s.PVAP0 = s.PVAP0 * k.humidity;
        } else {
            s.PVAP0 = s.PVAP0 * k.humidity;
            const if97::State vapour = if97::region2(s.PVAP0, k.temperature + KELVIN_OFFSET);
            s.VVAP0 = vapour.v;
            UVAP0 = vapour.u;
        }
        s.MVAP0 = k.volume / s.VVAP0;
        s.EVAP0 = s.MVAP0 * UVAP0;
    }
    s.RAIR = c.air.gas_constant;
    state.CVAIR = c.air.cp - s.RAIR;
    s.PAIR0 = k.pressure - s.PVAP0;
    const double RHOAIR0 = s.PAIR0 / ((k.temperature + KELVIN_OFFSET) * s.RAIR);
    s.MAIR0 = k.volume * RHOAIR0;
    s.EAIR0 = (s.MAIR0 * state.CVAIR) * ((k.temperature + KELVIN_OFFSET) - state.TREFK);
    state.MAIR = s.MAIR0;
    double MWAT = s.MVAP0;
    double UTOT = s.EVAP0 + s.EAIR0;
    for (const ReleaseInventory& r : c.releases) {
        MWAT = MWAT + r.mass;
        UTOT = UTOT + r.energy;
    }
    state.MWAT = MWAT;
    state.UTOT = UTOT;
    return s;
}

VapourAlone vapour_alone(PropertySet set, double T, double v) {
    SaturationProperties sat(set);
    if (set == PropertySet::fits) {
        // An ideal gas: its energy is the saturated vapour's at T.
        return {v > 0.0, sat.PSAT(nullptr, T) * (sat.VVSAT(nullptr, T) / v), sat.UVSAT(nullptr, T)};
    }
    const double TK = T + KELVIN_OFFSET;
    // p v is nearly constant along an isotherm of steam this thin: each
    // step scales p by the volume's ratio, and converges in a few steps.
    double p = 461.526 * TK / v;
    for (int i = 0; i < 100; ++i) {
        const double next = p * (if97::region2(p, TK).v / v);
        if (!std::isfinite(next) || !(next > 0.0)) return {};
        const bool settled = std::fabs(next - p) <= 1e-15 * p;
        p = next;
        if (settled) break;
    }
    const if97::State s = if97::region2(p, TK);
    return {std::isfinite(s.u), p, s.u};
}

double unsaturated_residual(const MixState& state, double T, double u_vapour) {
    const double uair = ((T + KELVIN_OFFSET) - state.TREFK) * (state.MAIR * state.CVAIR);
    return (state.UTOT - uair) - u_vapour * state.MWAT;
}

double dew_point(PropertySet set, double v) {
    const ValidityRange range = validity_range(set);
    SaturationProperties sat(set);
    double lo = range.low, hi = range.high;
    if (sat.VVSAT(nullptr, lo) <= v) return lo;  // thinner than saturated steam throughout
    if (sat.VVSAT(nullptr, hi) >= v) return hi;
    for (int i = 0; i < 200; ++i) {
        const double mid = lo + (hi - lo) / 2;
        if (mid <= lo || mid >= hi) break;
        (sat.VVSAT(nullptr, mid) > v ? lo : hi) = mid;
    }
    return hi;
}

}  // namespace vaultmix
