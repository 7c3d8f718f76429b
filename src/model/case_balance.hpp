// The balance of a case stated as engineers state it: a containment of air
// and water vapour at any relative humidity, any number of releases each
// bringing its water's mass and energy (and, for a ruptured system's
// volume, that volume), air constants of the case's own; and a final state
// that is a saturated liquid-vapour mixture filling the volume or, when the
// water cannot saturate it, vapour alone below saturation (superheated).
//
// With the containment saturated (humidity 1), the air constants the run
// has always used and one volume release, the inventory is the run's own to
// the last bit, and so is a saturated final state: the same search on the
// same figures in the same order.
#pragma once

#include <cstdint>
#include <vector>

#include "model/mixstate.hpp"
#include "model/outside_model.hpp"
#include "model/search.hpp"

namespace vaultmix {

struct Containment {
    double volume = 0.0;       // free volume, m3
    double pressure = 0.0;     // initial total pressure, Pa
    double temperature = 0.0;  // initial temperature, degrees C
    double humidity = 1.0;     // relative humidity of its vapour, 0 to 1
};

struct AirConstants {
    double gas_constant = RAIR_VALUE;  // J/(kg K)
    double cp = CPAIR;                 // J/(kg K); cv = cp - R
    double TREFK = KELVIN_OFFSET;      // K at which the air holds no internal energy
};

// What one release brings: its water's mass and internal energy (m u for
// the water of a ruptured system's volume, m h for water that enters
// through a break), and the volume that joins the containment (0 for one
// that enters through a break).
struct ReleaseInventory {
    double mass = 0.0;    // kg
    double energy = 0.0;  // J
    double volume = 0.0;  // m3
};

struct CaseInventory {
    PropertySet properties = PropertySet::if97;
    Containment containment;
    AirConstants air;
    std::vector<ReleaseInventory> releases;
};

// The initial state, component by component, and the state the search
// starts from.
struct InitialState {
    double PVAP0 = 0.0;  // vapour partial pressure, Pa
    double VVAP0 = 0.0;  // vapour specific volume, m3/kg (0 for dry air)
    double MVAP0 = 0.0;  // vapour mass, kg
    double EVAP0 = 0.0;  // vapour internal energy, J
    double PAIR0 = 0.0;  // air partial pressure, Pa
    double MAIR0 = 0.0;  // air mass, kg
    double EAIR0 = 0.0;  // air internal energy, J
    MixState state;      // the totals: MAIR, MWAT, UTOT, VTOT, CVAIR, TREFK
    double RAIR = 0.0;
};

// The initial inventory. Below 100 % humidity the vapour is superheated:
// IF97 region 2 at its partial pressure, or with the fits an ideal gas at
// the saturated vapour's energy.
InitialState initial_state(const CaseInventory& c, RangeWatch* watch = nullptr);

enum class FinalPhase {
    saturated,    // a liquid-vapour mixture (quality 0 to 1) fills the volume
    superheated,  // vapour alone, below saturation
};

struct CaseSolution {
    SearchResult search;  // the final figures, XQUAL 1 for vapour alone
    FinalPhase phase = FinalPhase::saturated;
    std::int32_t saturated_passes = 0;  // passes of the mixture's search, before the vapour's
    // The water cannot saturate the volume, and vapour alone balances the
    // energy nowhere in the range (it would be hotter than its top): no
    // final state (search.end no_root).
    bool vapour_beyond_range = false;
};

// Vapour alone filling the volume at T (degrees C) with specific volume v:
// its pressure and energy; ok false where there is none in the set's range.
struct VapourAlone {
    bool ok = false;
    double p = 0.0;  // Pa
    double u = 0.0;  // J/kg
};
VapourAlone vapour_alone(PropertySet set, double T, double v);

// The unsaturated balance's search: vapour alone from its dew point to the
// top of its range (800 degrees C with IF97, the fits' 200), regula falsi
// then bisection, |F| < 1 J.
template <class Observer>
SearchResult search_unsaturated(Observer& observer, const MixState& state, double RAIR);

// The final state: the mixture's search; when the water would need a
// quality above 1 there (at the root, or at the top of the range without
// one), the vapour's search takes over, its passes numbered on. A mixture
// of quality above 1 is never a final state: when vapour alone has no root
// either, there is none (no_root, vapour_beyond_range).
template <class Observer>
CaseSolution search_case(Observer& observer, const MixState& state, double RAIR) {
    CaseSolution c;
    c.search = search_equilibrium(observer, state, RAIR);
    c.saturated_passes = c.search.passes;
    const bool unsaturated = c.search.end != SearchEnd::not_converged && c.search.XQUAL > 1.0 + QUALITY_MARGIN;
    if (unsaturated) {
        SearchResult vapour = search_unsaturated(observer, state, RAIR);
        vapour.passes += c.saturated_passes;
        c.vapour_beyond_range = vapour.end == SearchEnd::no_root;
        if (c.vapour_beyond_range) {
            vapour = SearchResult{};
            vapour.passes = c.saturated_passes;
            vapour.XQUAL = 1.0;
        }
        c.search = vapour;
        c.phase = FinalPhase::superheated;
    }
    return c;
}

// The vapour's residual at T: UTOT less the air's and the vapour's energy.
double unsaturated_residual(const MixState& state, double T, double u_vapour);

// Where the saturated vapour's specific volume is v: the dew point
// (degrees C), clamped to the set's range.
double dew_point(PropertySet set, double v);

template <class Observer>
SearchResult search_unsaturated(Observer& observer, const MixState& state, double RAIR) {
    SearchResult r;
    const double v = state.VTOT / state.MWAT;
    const double top = state.properties == PropertySet::if97 ? 800.0 : validity_range(state.properties).high;
    double TA = dew_point(state.properties, v);
    double TB = top;
    const VapourAlone a = vapour_alone(state.properties, TA, v);
    const VapourAlone b = vapour_alone(state.properties, TB, v);
    if (!a.ok || !b.ok) return r;
    double FA = unsaturated_residual(state, TA, a.u);
    double FB = unsaturated_residual(state, TB, b.u);
    if (FA * FB > 0.0) return r;
    double T = TA;
    VapourAlone at = a;
    bool converged = false;
    for (std::int32_t ITER = 1; ITER <= MAX_PASSES; ++ITER) {
        T = ITER <= 100 ? TA - FA * ((TB - TA) / (FB - FA)) : (TA + TB) * 0.5;
        at = vapour_alone(state.properties, T, v);
        const double F = unsaturated_residual(state, T, at.u);
        observer.pass(ITER, T, F);
        r.passes = ITER;
        if (std::fabs(F) < 1.0) {
            converged = true;
            break;
        }
        if (F * FA < 0.0) {
            TB = T;
            FB = F;
        } else {
            TA = T;
            FA = F;
        }
    }
    r.end = converged ? SearchEnd::converged : SearchEnd::not_converged;
    r.TFIN = T;
    r.PVFIN = at.p;
    r.PAFIN = ((T + KELVIN_OFFSET) * (RAIR * state.MAIR)) / state.VTOT;
    r.PTFIN = r.PVFIN + r.PAFIN;
    r.XQUAL = 1.0;
    r.MLFIN = 0.0;
    r.MVFIN = state.MWAT;
    observer.final_state(r);
    return r;
}

}  // namespace vaultmix
