// The traceback table written after a severe diagnostic: one row per active
// call, innermost first, with module, address, routine, line and source.
#pragma once

#include <string>

namespace vaultmix {

// Appends the header and at most 20 rows, each ending with LF.
void append_traceback(std::string& text);

// The routine name shown for a function of the program (by its demangled
// name), or nullptr for code outside the program's own routines.
const char* routine_for_function(const char* function);

}  // namespace vaultmix
