#include "model/outside_model.hpp"

#include <cmath>

namespace vaultmix {

OutsideModel check_outside_model(const MixState& state, double XQUAL) {
    OutsideModel r;
    r.air_mass_negative = state.MAIR < 0.0;
    r.water_mass_negative = state.MWAT < 0.0;
    r.quality_below_zero = XQUAL < -QUALITY_MARGIN;
    // Written so that a quality that is not a number fails it too.
    r.quality_above_one = !(XQUAL <= 1.0 + QUALITY_MARGIN) && !r.quality_below_zero;
    return r;
}

InventoryFaults check_inventory(const MixState& state, double VCONT, double VPS, double VSPPS) {
    InventoryFaults f;
    f.MAIR_not_finite = !std::isfinite(state.MAIR);
    f.MWAT_not_finite = !std::isfinite(state.MWAT);
    f.UTOT_not_finite = !std::isfinite(state.UTOT);
    // Written so that a value that is not a number fails each test.
    f.VCONT_not_positive = !(VCONT > 0.0);
    f.VSPPS_not_positive = !(VSPPS > 0.0);
    f.VPS_negative = !(VPS >= 0.0);
    return f;
}

}  // namespace vaultmix
