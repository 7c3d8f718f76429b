// The run sequence: open the deck and the report file, read the deck, write
// the initial inventory, search the equilibrium and end the run.
#pragma once

namespace vaultmix {

[[noreturn]] void VAULTMIX();

}  // namespace vaultmix
