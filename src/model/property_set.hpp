// The property sets that give the saturated-water properties of a run: the
// polynomial fits (the default) or IF97. A run's set is a field of its
// MixState, so that runs on several threads each keep their own.
#pragma once

#include <cmath>
#include <limits>
#include <string_view>

#include "model/correlations.hpp"
#include "model/if97.hpp"
#include "model/observer.hpp"

namespace vaultmix {

enum class PropertySet {
    fits,  // degree-6 polynomials, 5 to 200 degrees C
    if97,  // IAPWS-IF97 regions 1, 2 and 4, 0.01 to 350 degrees C
};

// Where a set is valid, in degrees C: outside it each saturation function
// tells its RangeWatch; the search brackets its root between the two.
struct ValidityRange {
    double low;
    double high;
};

ValidityRange validity_range(PropertySet set);

// "fits" or "if97": the option's word, the CSV column's value.
const char* property_set_name(PropertySet set);

// Reads one of those words; false (set unchanged) for anything else.
bool parse_property_set(std::string_view word, PropertySet& set);

// IF97's range event, then its five saturation properties at T (degrees
// C): p in Pa, then v and u of liquid and vapour. From 0.01 to 350 degrees
// C they come from piecewise polynomials in T (model/if97_fast.hpp), each
// within 1e-12 relative of IF97's own evaluation; outside, from IF97's
// equations.
void if97_range_event(RangeWatch* watch, double T);
if97::Saturation if97_saturation_at(double T);

// The five saturation functions of one property set, as a run calls them
// (same names, units and range events as the fits). Under IF97 the
// saturation state is computed once for each new temperature and the five
// functions read it; under the fits each call is the fit's own function.
// One object serves one sequence of calls on one thread. Its calls are
// always inlined, so that the caller's own statement shows in a traceback.
class SaturationProperties {
public:
    explicit SaturationProperties(PropertySet set) : set_(set) {}

    [[gnu::always_inline]] double PSAT(RangeWatch* watch, double T) {
        return set_ == PropertySet::fits ? vaultmix::PSAT(watch, T) : at(watch, T).p;
    }
    [[gnu::always_inline]] double VLSAT(RangeWatch* watch, double T) {
        return set_ == PropertySet::fits ? vaultmix::VLSAT(watch, T) : at(watch, T).liquid.v;
    }
    [[gnu::always_inline]] double VVSAT(RangeWatch* watch, double T) {
        return set_ == PropertySet::fits ? vaultmix::VVSAT(watch, T) : at(watch, T).vapour.v;
    }
    [[gnu::always_inline]] double ULSAT(RangeWatch* watch, double T) {
        return set_ == PropertySet::fits ? vaultmix::ULSAT(watch, T) : at(watch, T).liquid.u;
    }
    [[gnu::always_inline]] double UVSAT(RangeWatch* watch, double T) {
        return set_ == PropertySet::fits ? vaultmix::UVSAT(watch, T) : at(watch, T).vapour.u;
    }

private:
    // The range event for this call, and the state at T.
    const if97::Saturation& at(RangeWatch* watch, double T) {
        if97_range_event(watch, T);
        if (!(T == T_)) {
            T_ = T;
            state_ = if97_saturation_at(T);
        }
        return state_;
    }

    PropertySet set_;
    double T_ = std::numeric_limits<double>::quiet_NaN();
    if97::Saturation state_{};
};

}  // namespace vaultmix
