// The seven deck values as a table: name, unit, meaning, and an ordinary
// value of each, for texts that name deck values and for reasoning about
// which of them makes a deck unusable.
#pragma once

#include <array>

#include "run/startup.hpp"

namespace vaultmix {

struct DeckEntry {
    double DeckValues::*field;
    const char* name;     // VCONT ... UPS
    const char* unit;     // as standard error writes it: "degrees C"
    const char* symbol;   // as UTF-8 text shows it: "°C"
    const char* meaning;  // what the value is
    const char* rule;     // what it must be, for a warning that names it
    double ordinary;      // a value of the example deck, inside every rule
};

// The seven values in deck order.
const std::array<DeckEntry, 7>& deck_table();

}  // namespace vaultmix
