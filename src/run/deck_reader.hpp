// The deck's two operations: skip one line (a title), and read a group of n
// values into n variables in the free-form value list (separators, nulls,
// slash, repeat counts, numbers, logical words). Each starts at the
// beginning of the next unread line; a group discards the rest of the line
// that held its last value.
#pragma once

#include "run/deck_input.hpp"

namespace vaultmix {

// A deck that ends here is located as "a title line expected".
void skip_line(DeckInput& deck);

// Variables that the group leaves unset (null values, a slash) keep their
// values. A malformed value ends the run through deck.fail() with the
// values before it already stored; deck.locate() is told first which value
// and text it was, with `names` (n names, or nullptr) naming the variables.
void read_group(DeckInput& deck, double* const* variables, int n,
                const char* const* names = nullptr);

}  // namespace vaultmix
