// The deck's two operations: skip one line (a title), and read a group of n
// values into n variables in the free-form value list (separators, nulls,
// slash, repeat counts, numbers, logical words). Each starts at the
// beginning of the next unread line; a group discards the rest of the line
// that held its last value.
#pragma once

#include <cstddef>
#include <string>

#include "run/deck_input.hpp"

#ifndef VAULTMIX_DECK_VALUE_LIMIT
#define VAULTMIX_DECK_VALUE_LIMIT (1u << 20)
#endif

namespace vaultmix {

// The longest number or logical word that is read; a longer one is a syntax
// error. Bounds the memory a value takes, whatever the deck holds.
inline constexpr std::size_t DECK_VALUE_LIMIT = VAULTMIX_DECK_VALUE_LIMIT;

// A deck that ends here is located as "a title line expected". With
// `kept`, the first `keep` bytes of the line (as far as it goes) are kept
// there.
void skip_line(DeckInput& deck, std::string* kept = nullptr, std::size_t keep = 0);

// Variables that the group leaves unset (null values, a slash) keep their
// values. A malformed value ends the run through deck.fail() with the
// values before it already stored; deck.locate() is told first which value
// and text it was, with `names` (n names, or nullptr) naming the variables.
void read_group(DeckInput& deck, double* const* variables, int n,
                const char* const* names = nullptr);

}  // namespace vaultmix
