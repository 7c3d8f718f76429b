// The run sequence: open the deck and the report file, read the deck, write
// the initial inventory, search the equilibrium and end the run.
#pragma once

#include <span>

#include "model/property_set.hpp"
#include "run/traceback.hpp"

namespace vaultmix {


// The run with the saturation properties of `properties`; a run that is not
// on the fits says so in one line on standard error once its files are open.
// Returns the run's exit status with the deck and the report file closed;
// a file that cannot be opened, read, written or closed throws its severe
// diagnostic (SevereFailure) for main to report.
int VAULTMIX(PropertySet properties = PropertySet::fits);

}  // namespace vaultmix
