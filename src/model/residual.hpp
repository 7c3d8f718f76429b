// FRES: the energy-balance residual at a trial Celsius temperature. All water
// is taken as a saturated mixture filling VTOT, all air at the same
// temperature; the result is UTOT minus the energy they would hold. Each call
// stores the (unclamped) vapour quality in state.XQUAL.
#pragma once

#include "model/mixstate.hpp"
#include "report/line_sink.hpp"

namespace vaultmix {

double FRES(LineSink& out, MixState& state, double T);

}  // namespace vaultmix
