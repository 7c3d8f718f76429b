#include "model/property_set.hpp"

#include "model/if97_fast.hpp"
#include "model/mixstate.hpp"

namespace vaultmix {

ValidityRange validity_range(PropertySet set) {
    return set == PropertySet::fits ? ValidityRange{5.0, 200.0} : ValidityRange{0.01, 350.0};
}

const char* property_set_name(PropertySet set) { return set == PropertySet::fits ? "fits" : "if97"; }

bool parse_property_set(std::string_view word, PropertySet& set) {
    if (word == "fits") {
        set = PropertySet::fits;
    } else if (word == "if97") {
        set = PropertySet::if97;
    } else {
        return false;
    }
    return true;
}

// Both comparisons strict, as the fits' event: NaN is none.
void if97_range_event(RangeWatch* watch, double T) {
    const ValidityRange range = validity_range(PropertySet::if97);
    if ((T > range.high || T < range.low) && watch != nullptr) {
        watch->property_out_of_range(T);
    }
}

// Inside the range the table's polynomials (within 1e-12 of IF97's own
// figures); outside it, IF97's equations themselves.
if97::Saturation if97_saturation_at(double T) {
    const double kelvin = T + KELVIN_OFFSET;
    if (kelvin >= if97::SATURATION_FAST_FROM && kelvin <= if97::SATURATION_FAST_TO) {
        return if97::saturation_fast(kelvin);
    }
    return if97::saturation(kelvin);
}

}  // namespace vaultmix
