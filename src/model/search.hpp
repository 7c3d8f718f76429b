// The equilibrium search: bracket the root of FRES over the validity range
// of the run's property set (5 to 200 degrees C for the fits), regula falsi
// for passes 1 to 100, bisection from pass 101, at most 1000 passes,
// converged at the first |F| < 1 J; then the final temperature and
// pressures. Under IF97 the regula falsi is the Illinois variant: when a
// pass moves the same end of the bracket as the pass before, the residual
// kept at the other end is halved, so that the estimates close in from
// both sides (about a dozen passes where the plain method needs a hundred
// and more). The fits' search is the plain method, pass for pass. Each pass and the final state are told to the observer as
// they happen (model/observer.hpp), every figure in its written order of
// operations.
#pragma once

#include <cmath>
#include <cstdint>

#include "model/mixstate.hpp"
#include "model/observer.hpp"
#include "model/property_set.hpp"
#include "model/residual.hpp"
#include "model/routine.hpp"

namespace vaultmix {

// The most passes a search makes.
inline constexpr std::int32_t MAX_PASSES = 1000;

enum class SearchEnd {
    converged,      // |F| < 1 J reached; final state told
    no_root,        // FRES at both ends of the bracket of the same sign; no_root told
    not_converged,  // 1000 passes without |F| < 1 J; final state told all the same
};

// What the search found. passes is the number of passes made (0 for
// no_root); the final figures are those of the final state (all 0.0 for
// no_root). XQUAL is the quality of the last FRES evaluated: at TFIN, or
// for no_root at the top of the bracket.
struct SearchResult {
    SearchEnd end = SearchEnd::no_root;
    std::int32_t passes = 0;
    double TFIN = 0.0;   // final temperature, degrees C
    double PTFIN = 0.0;  // final total pressure, Pa
    double PVFIN = 0.0;  // final vapour pressure, Pa
    double PAFIN = 0.0;  // final air pressure, Pa
    double XQUAL = 0.0;  // final vapour quality, unclamped
    double MLFIN = 0.0;  // final liquid mass, kg: (1 - XQUAL) MWAT
    double MVFIN = 0.0;  // final vapour mass, kg: XQUAL MWAT
};

namespace search_detail {

inline constexpr std::int32_t LAST_REGULA_FALSI_PASS = 100;
inline constexpr double TOLERANCE = 1.0;  // J

// Final pressures at T, from the quality of the FRES call at T. Always
// inlined: its statements show as the search's own in a traceback.
[[gnu::always_inline]] inline void final_state(RangeWatch* watch, const MixState& state, double RAIR, double T,
                                               double XQUAL, SearchResult& r) {
    SaturationProperties sat(state.properties);
    const double TFIN = T;
    const double PVFIN = sat.PSAT(watch, TFIN);
    const double MLFIN = (1.0 - XQUAL) * state.MWAT;
    const double VGFIN = state.VTOT - sat.VLSAT(watch, TFIN) * MLFIN;
    const double PAFIN = ((TFIN + KELVIN_OFFSET) * (RAIR * state.MAIR)) / VGFIN;
    const double PTFIN = PVFIN + PAFIN;
    r.TFIN = TFIN;
    r.PTFIN = PTFIN;
    r.PVFIN = PVFIN;
    r.PAFIN = PAFIN;
    r.MLFIN = MLFIN;
    r.MVFIN = XQUAL * state.MWAT;
}

}  // namespace search_detail

// The search on `state`'s inventory with the air's gas constant RAIR,
// telling `observer` what happens. Kept out of line and unspecialised: a
// traceback names the run's routine by the entry of this very function.
template <class Observer>
VAULTMIX_ROUTINE SearchResult search_equilibrium(Observer& observer, const MixState& state, double RAIR) {
    using namespace search_detail;
    RangeWatch* const watch = range_watch_of(observer);
    SearchResult r;
    const ValidityRange bracket = validity_range(state.properties);
    double TA = bracket.low;
    double FA = FRES(watch, state, TA).F;
    double TB = bracket.high;
    const Residual top = FRES(watch, state, TB);
    double FB = top.F;
    r.XQUAL = top.XQUAL;
    if (FA * FB > 0.0) {
        observer.no_root();
        return r;
    }

    const bool illinois = state.properties == PropertySet::if97;
    int moved = 0;  // the end the last pass moved: -1 TA, +1 TB, 0 none yet
    double T = 0.0;
    bool converged = false;
    for (std::int32_t ITER = 1; ITER <= MAX_PASSES; ++ITER) {
        if (ITER <= LAST_REGULA_FALSI_PASS) {
            const double q = (TB - TA) / (FB - FA);
            T = TA - FA * q;
        } else {
            T = (TA + TB) * 0.5;
        }
        const Residual at = FRES(watch, state, T);
        const double F = at.F;
        r.XQUAL = at.XQUAL;
        observer.pass(ITER, T, F);
        r.passes = ITER;
        if (std::fabs(F) < TOLERANCE) {
            converged = true;
            break;
        }
        if (F * FA < 0.0) {
            TB = T;
            FB = F;
            if (illinois && moved > 0) FA *= 0.5;
            moved = 1;
        } else {
            TA = T;
            FA = F;
            if (illinois && moved < 0) FB *= 0.5;
            moved = -1;
        }
    }

    final_state(watch, state, RAIR, T, r.XQUAL, r);
    r.end = converged ? SearchEnd::converged : SearchEnd::not_converged;
    observer.final_state(r);
    return r;
}

// The search with nobody watching: its figures alone.
inline SearchResult search_equilibrium(const MixState& state, double RAIR) {
    NoObserver none;
    return search_equilibrium(none, state, RAIR);
}

}  // namespace vaultmix
