// The line that points at a deck fault, written on standard error before
// the severe diagnostic 24, 59 or 64 of the deck reader, e.g.
//   vaultmix: vaultmix.dat line 4: "1.0E5.0" has a second decimal point (VSPPS)
//   vaultmix: vaultmix.dat ends after line 3, where VPS was expected
#pragma once

#include <string>

#include "run/deck_input.hpp"

namespace vaultmix {

// Longest offending text shown whole; a longer one is cut and ends in "...".
// A control byte in it is shown as '?'.
inline constexpr std::size_t LOCATOR_TEXT_MAX = 40;

// Contract: the words a locator line gives for `reason` ("has a second
// decimal point", "inside a quoted string"); `character` is shown (a control
// byte as '?') for foreign_character and ignored otherwise. Empty for
// deck_ended. The text is static.
const char* deck_fault_words(DeckFaultReason reason, char character = '\0');

// Contract: the locator line of `fault` under `program`'s name about the
// deck `file` (as given). `lines_read` is the number of deck lines read so
// far (the fault's text stands on the last of them); `created` tells that
// the deck did not exist before this run opened it. The line ends in "\n".
std::string deck_locator_line(const char* file, const DeckFault& fault, long lines_read,
                              bool created, const char* program = "vaultmix");

}  // namespace vaultmix
