// Bracket check, search passes and final state, every figure in its written
// order of operations.
#include "model/search.hpp"

#include <cmath>
#include <cstdint>

#include "model/property_set.hpp"
#include "model/residual.hpp"
#include "report/layouts.hpp"
#include "report/write_layout.hpp"

namespace vaultmix {
namespace {

constexpr std::int32_t LAST_REGULA_FALSI_PASS = 100;
constexpr double TOLERANCE = 1.0;  // J

// Final pressures at TFIN, from the XQUAL that the FRES call at TFIN left.
// Always inlined: its statements show as the search's own in a traceback.
[[gnu::always_inline]] inline void final_state(LineSink& out, const MixState& state, double RAIR, double T, SearchResult& r) {
    SaturationProperties sat(state.properties);
    const double TFIN = T;
    const double PVFIN = sat.PSAT(out, TFIN);
    const double MLFIN = (1.0 - state.XQUAL) * state.MWAT;
    const double VGFIN = state.VTOT - sat.VLSAT(out, TFIN) * MLFIN;
    const double PAFIN = ((TFIN + KELVIN_OFFSET) * (RAIR * state.MAIR)) / VGFIN;
    const double PTFIN = PVFIN + PAFIN;
    write_report_then_console(out, FMT_FINAL_STATE, {TFIN, PTFIN, PVFIN, PAFIN});
    r.TFIN = TFIN;
    r.PTFIN = PTFIN;
    r.PVFIN = PVFIN;
    r.PAFIN = PAFIN;
}

}  // namespace

SearchResult search_equilibrium(LineSink& out, MixState& state, double RAIR) {
    SearchResult r;
    const ValidityRange bracket = validity_range(state.properties);
    double TA = bracket.low;
    double FA = FRES(out, state, TA);
    double TB = bracket.high;
    double FB = FRES(out, state, TB);
    if (FA * FB > 0.0) {
        write_report_then_console(out, FMT_NO_ROOT);
        return r;
    }

    double T = 0.0;
    bool converged = false;
    for (std::int32_t ITER = 1; ITER <= MAX_PASSES; ++ITER) {
        if (ITER <= LAST_REGULA_FALSI_PASS) {
            const double q = (TB - TA) / (FB - FA);
            T = TA - FA * q;
        } else {
            T = (TA + TB) * 0.5;
        }
        const double F = FRES(out, state, T);
        write_report_then_console(out, FMT_ITERATION, {ITER, T, F});
        r.passes = ITER;
        if (std::fabs(F) < TOLERANCE) {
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

    final_state(out, state, RAIR, T, r);
    r.end = converged ? SearchEnd::converged : SearchEnd::not_converged;
    return r;
}

}  // namespace vaultmix
