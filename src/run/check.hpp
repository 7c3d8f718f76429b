// vaultmix --check: what the deck says, before anything is written. Reads
// vaultmix.dat read-only, takes no lock, writes no report, and prints as
// plain UTF-8 text the deck's two title lines, the seven values with their
// units and meanings, the initial inventory, the water that VSPPS and UPS
// describe together (by IF97), every slip in the deck with its likely cause
// ("Implausible") and every note ("Notes"): the judgement each run makes
// (plausibility.hpp).
#pragma once

#include <cstddef>
#include <string>

#include "model/property_set.hpp"
#include "run/exit_status.hpp"
#include "run/startup.hpp"

namespace vaultmix {

// The bytes of a title line that the check shows; a longer line is shown
// cut there (never inside a UTF-8 character) and marked with "...".
inline constexpr std::size_t TITLE_SHOWN = 160;

// The deck's two title lines as read: each its first TITLE_SHOWN + 1 bytes
// (as far as it goes), so that a longer line is known to be longer.
struct DeckTitles {
    std::string first;
    std::string second;
};

// The text for `deck`, its inventory on the property set `set`; `implausible` is set to the number of slips.
// With `titles`, the text begins with the two title lines, each cut to
// TITLE_SHOWN bytes and its control bytes shown as '?'.
std::string check_text(const DeckValues& deck, PropertySet set, int& implausible,
                       const DeckTitles* titles = nullptr);

// Prints the check, on the property set `set`, of the working directory's
// deck on standard output and returns the status: 0 when nothing is
// implausible (notes alone), 3 when something is, that of a failed write
// when standard output takes no text (said on standard error). A deck that
// cannot be opened or read throws its severe diagnostic (SevereFailure),
// after its usual locator line.
int CHECK(PropertySet set);

}  // namespace vaultmix
