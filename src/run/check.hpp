// vaultmix --check: what the deck says, before anything is written. Reads
// vaultmix.dat read-only, takes no lock, writes no report, and prints as
// plain UTF-8 text the seven values with their units and meanings, the
// initial inventory, the water that VSPPS and UPS describe together (by
// IF97), and every implausible value with its likely cause.
#pragma once

#include <string>

#include "model/property_set.hpp"
#include "run/exit_status.hpp"
#include "run/startup.hpp"

namespace vaultmix {

// The text for `deck`, its inventory on the property set `set`; `implausible` is set to the number of findings.
std::string check_text(const DeckValues& deck, PropertySet set, int& implausible);

// Prints the check, on the property set `set`, of the working directory's deck on standard output and
// ends the process: status 0 when nothing is implausible, 3 when something
// is; a deck that cannot be opened or read ends with its usual locator line
// and severe diagnostic.
[[noreturn]] void CHECK(PropertySet set);

}  // namespace vaultmix
