#include "run/deck_table.hpp"

namespace vaultmix {

const std::array<DeckEntry, 7>& deck_table() {
    static const std::array<DeckEntry, 7> table = {{
        {&DeckValues::VCONT, "VCONT", "m3", "m3", "free volume of the containment",
         "the containment's free volume must be positive, in m3", 50000.0},
        {&DeckValues::PCONT, "PCONT", "Pa", "Pa", "initial total pressure in the containment",
         "the total pressure must be in Pa (1 bar is 1E5 Pa)", 1.01e5},
        {&DeckValues::TCONT, "TCONT", "degrees C", "°C", "initial containment temperature",
         "the containment temperature must be in degrees C, above -273.15", 30.0},
        {&DeckValues::TREFK, "TREFK", "K", "K", "temperature at which the air's internal energy is zero",
         "the reference temperature must be in kelvin (273.15 K is usual)", 273.15},
        {&DeckValues::VPS, "VPS", "m3", "m3", "volume of the primary-system liquid",
         "the released volume must not be negative, in m3", 300.0},
        {&DeckValues::VSPPS, "VSPPS", "m3/kg", "m3/kg", "specific volume of the primary-system liquid",
         "the liquid's specific volume must be positive, in m3/kg (about 0.001 to 0.0017)", 1.3e-3},
        {&DeckValues::UPS, "UPS", "J/kg", "J/kg", "specific internal energy of the primary-system liquid",
         "the liquid's specific internal energy must be in J/kg (about 1E5 to 1.6E6)", 1.25e6},
    }};
    return table;
}

}  // namespace vaultmix
