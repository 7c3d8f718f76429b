// The run sequence: open the deck and the report file, read the deck, write
// the initial inventory, search the equilibrium and end the run.
#pragma once

#include <span>

#include "run/traceback.hpp"

namespace vaultmix {

// The program's routines by which a traceback names its rows.
std::span<const Routine> program_routines();

[[noreturn]] void VAULTMIX();

}  // namespace vaultmix
