// FRES: the energy-balance residual at a trial Celsius temperature. All water
// is taken as a saturated mixture filling VTOT, all air at the same
// temperature; the residual is UTOT minus the energy they would hold, given
// with the (unclamped) vapour quality that the mixture has there.
#pragma once

#include "model/mixstate.hpp"
#include "model/observer.hpp"

namespace vaultmix {

struct Residual {
    double F;      // J
    double XQUAL;  // vapour mass fraction of the water, unclamped
};

Residual FRES(RangeWatch* watch, const MixState& state, double T);

}  // namespace vaultmix
