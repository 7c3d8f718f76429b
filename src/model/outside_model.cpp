#include "model/outside_model.hpp"

namespace vaultmix {

OutsideModel check_outside_model(const MixState& state) {
    OutsideModel r;
    r.air_mass_negative = state.MAIR < 0.0;
    r.water_mass_negative = state.MWAT < 0.0;
    r.quality_below_zero = state.XQUAL < -QUALITY_MARGIN;
    // Written so that a quality that is not a number fails it too.
    r.quality_above_one = !(state.XQUAL <= 1.0 + QUALITY_MARGIN) && !r.quality_below_zero;
    return r;
}

}  // namespace vaultmix
