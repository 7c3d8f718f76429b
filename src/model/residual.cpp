// The residual's eleven steps in their fixed order and grouping; another
// grouping changes the last bits and so the pass at which the search stops.
#include "model/residual.hpp"

#include "model/property_set.hpp"

namespace vaultmix {

Residual FRES(RangeWatch* watch, const MixState& state, double T) {
    SaturationProperties sat(state.properties);
    const double v = state.VTOT / state.MWAT;
    const double vl = sat.VLSAT(watch, T);
    const double vv = sat.VVSAT(watch, T);
    const double XQUAL = (v - vl) / (vv - vl);
    const double xl = 1.0 - XQUAL;
    const double ul = sat.ULSAT(watch, T);
    const double uv = sat.UVSAT(watch, T);
    const double uair = ((T + KELVIN_OFFSET) - state.TREFK) * (state.MAIR * state.CVAIR);
    const double um = xl * ul + uv * XQUAL;
    const double uw = um * state.MWAT;
    return {(state.UTOT - uair) - uw, XQUAL};
}

}  // namespace vaultmix
