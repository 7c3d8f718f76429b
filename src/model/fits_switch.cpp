#include "model/fits_switch.hpp"

#include <cmath>

#include "model/residual.hpp"

namespace vaultmix {

SwitchJump fits_switch_jump(const MixState& state) {
    MixState copy = state;
    copy.properties = PropertySet::fits;
    const double below = FRES(nullptr, copy, std::nextafter(FITS_SWITCH, 0.0)).F;
    return {below, FRES(nullptr, copy, FITS_SWITCH).F};
}

bool ended_at_fits_switch(const MixState& state, const SearchResult& result) {
    if (state.properties != PropertySet::fits || result.end != SearchEnd::not_converged ||
        !(std::fabs(result.TFIN - FITS_SWITCH) <= 1e-9)) {
        return false;
    }
    const SwitchJump jump = fits_switch_jump(state);
    return (jump.below > 0.0 && jump.at < 0.0) || (jump.below < 0.0 && jump.at > 0.0);
}

}  // namespace vaultmix
