// Where the fits give no answer, the answer IF97 gives for the same deck:
// lines for standard error only, after a run's error 201 or 202.
#pragma once

#include <string>

#include "model/mixstate.hpp"
#include "model/search.hpp"
#include "run/startup.hpp"

namespace vaultmix {

// The deck's run under IF97 (lines discarded): "with --properties if97 the
// equilibrium is T degrees C, P MPa" when that search converges inside the
// model, "" otherwise.
std::string if97_answer(const DeckValues& deck);

// After error 202 of a search that ended at the fits' switch: one line with
// the jump of F across 100 degrees C, what it means, and the IF97 answer.
// "" for any other ending.
std::string switch_hint(const DeckValues& deck, const MixState& state, const SearchResult& result);

// The no-root hint of a fits run with the IF97 answer added to its line,
// when IF97 has one; the hint unchanged otherwise.
std::string with_if97_answer(std::string hint, const DeckValues& deck, const MixState& state);

// The one line, starting with "program: ", that names a run's property set
// when it is not the default one; "" for the fits.
std::string property_set_note(PropertySet set, const char* program = "vaultmix");

}  // namespace vaultmix
