// The run sequence: open the deck and the report file, read the deck, write
// the initial inventory, search the equilibrium and end the run.
#pragma once

#include <span>

#include <string>

#include "model/property_set.hpp"
#include "model/search.hpp"
#include "run/startup.hpp"
#include "run/traceback.hpp"

namespace vaultmix {


// What a run read and found, kept for its JSON record (--json).
struct DeckRun {
    bool ran = false;        // the search ran: the rest is set
    DeckValues values;
    std::string title;       // the deck's first title line, as far as 80 bytes
    SearchResult result;
};

// The run with the saturation properties of `properties`; a run that is not
// on the fits says so in one line on standard error once its files are open.
// Returns the run's exit status with the deck and the report file closed;
// a file that cannot be opened, read, written or closed throws its severe
// diagnostic (SevereFailure) for main to report.
// With `kept`, what the run read and found is kept there.
int VAULTMIX(PropertySet properties = PropertySet::fits, DeckRun* kept = nullptr);

}  // namespace vaultmix
