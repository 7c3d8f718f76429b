// The traceback table written after a severe diagnostic: one row per active
// call, innermost first, with module, address, routine, line and source.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vaultmix {

// Appends the header and at most 20 rows, each ending with LF.
void append_traceback(std::string& text);

// One of the program's routines: the entry address of a function and the
// name its rows show. Helpers a routine calls are always inlined into it,
// so that they show as the routine's own statements.
struct Routine {
    std::uintptr_t entry;
    const char* name;
};

// The program's routines, which name the rows: a constant table of the run
// sequence (vaultmix.cpp).
std::span<const Routine> program_routines();

}  // namespace vaultmix
