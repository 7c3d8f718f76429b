// The inventory shared by the run sequence, the residual and the final state.
// One instance for the whole run; all figures start at 0.0, the property set
// at the fits.
#pragma once

#include "model/property_set.hpp"

namespace vaultmix {

struct MixState {
    double MAIR = 0.0;   // air mass, kg
    double MWAT = 0.0;   // total water mass, kg
    double UTOT = 0.0;   // total internal energy, J
    double VTOT = 0.0;   // total volume, m3
    double CVAIR = 0.0;  // air specific heat at constant volume, J/(kg K)
    double TREFK = 0.0;  // absolute temperature of zero air internal energy, K
    PropertySet properties = PropertySet::fits;  // where the saturation properties come from
};

// Gas constant of air, J/(kg K).
inline constexpr double RAIR_VALUE = 287.0606918456121;

// Specific heat of air at constant pressure, J/(kg K); it only forms CVAIR.
inline constexpr double CPAIR = 1014.0;

// Degrees C to kelvin.
inline constexpr double KELVIN_OFFSET = 273.15;

}  // namespace vaultmix
