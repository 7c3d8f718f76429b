// VAULTMIX_ROUTINE marks a function that a traceback names by its entry
// address: it is never inlined into a caller nor replaced by a specialised
// clone, so its code has one entry, the one the routine table holds.
#pragma once

#if defined(__clang__)
#define VAULTMIX_ROUTINE [[gnu::noinline]]
#else
#define VAULTMIX_ROUTINE [[gnu::noipa]]
#endif
