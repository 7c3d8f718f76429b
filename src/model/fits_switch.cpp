#include "model/fits_switch.hpp"

#include <cmath>

#include "model/residual.hpp"

namespace vaultmix {
namespace {

class Discard final : public LineSink {
public:
    void put_line(int, const char*, std::size_t) override {}
    bool wants(int) const override { return false; }
};

}  // namespace

SwitchJump fits_switch_jump(const MixState& state) {
    Discard none;
    MixState copy = state;
    copy.properties = PropertySet::fits;
    const double below = FRES(none, copy, std::nextafter(FITS_SWITCH, 0.0));
    return {below, FRES(none, copy, FITS_SWITCH)};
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
