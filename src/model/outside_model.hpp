// Whether a result lies outside the model: the balance of the search assumes
// positive air and water masses and all water as a saturated liquid-vapour
// mixture filling the volume (quality 0 to 1). A converged search can still
// land outside those assumptions when the deck is physically impossible.
#pragma once

#include "model/mixstate.hpp"

namespace vaultmix {

// Margin on the quality: a deck without release ends in its initial
// saturated vapour, whose quality is 1 to within rounding.
inline constexpr double QUALITY_MARGIN = 1e-6;

struct OutsideModel {
    bool air_mass_negative = false;    // MAIR < 0
    bool water_mass_negative = false;  // MWAT < 0
    bool quality_below_zero = false;   // XQUAL < -margin: the liquid does not fit
    bool quality_above_one = false;    // XQUAL > 1 + margin, or not a number
    bool inventory_unusable = false;   // see check_inventory
    bool any() const {
        return air_mass_negative || water_mass_negative || quality_below_zero || quality_above_one ||
               inventory_unusable;
    }
};

// What keeps the balance from starting: an initial inventory that is not
// finite, or a volume that must be positive and is not.
struct InventoryFaults {
    bool MAIR_not_finite = false;
    bool MWAT_not_finite = false;
    bool UTOT_not_finite = false;
    bool VCONT_not_positive = false;  // VCONT <= 0, or not a number
    bool VSPPS_not_positive = false;  // VSPPS <= 0, or not a number
    bool VPS_negative = false;        // VPS < 0, or not a number
    bool any() const {
        return MAIR_not_finite || MWAT_not_finite || UTOT_not_finite || VCONT_not_positive ||
               VSPPS_not_positive || VPS_negative;
    }
};

// Checks the inventory that start-up left in `state`, with the containment
// volume VCONT and the released liquid's volume VPS and specific volume
// VSPPS from the deck.
InventoryFaults check_inventory(const MixState& state, double VCONT, double VPS, double VSPPS);

// Checks the inventory and the final quality XQUAL that a search found.
OutsideModel check_outside_model(const MixState& state, double XQUAL);

}  // namespace vaultmix
