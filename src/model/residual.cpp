// The residual's eleven steps in their fixed order and grouping; another
// grouping changes the last bits and so the pass at which the search stops.
#include "model/residual.hpp"

#include "model/property_set.hpp"

namespace vaultmix {

double FRES(LineSink& out, MixState& state, double T) {
    SaturationProperties sat(state.properties);
    const double v = state.VTOT / state.MWAT;
    const double vl = sat.VLSAT(out, T);
    const double vv = sat.VVSAT(out, T);
    state.XQUAL = (v - vl) / (vv - vl);
    const double xl = 1.0 - state.XQUAL;
    const double ul = sat.ULSAT(out, T);
    const double uv = sat.UVSAT(out, T);
    const double uair = ((T + KELVIN_OFFSET) - state.TREFK) * (state.MAIR * state.CVAIR);
    const double um = xl * ul + uv * state.XQUAL;
    const double uw = um * state.MWAT;
    return (state.UTOT - uair) - uw;
}

}  // namespace vaultmix
