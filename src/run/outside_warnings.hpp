// Plain-word lines on standard error for a result the model cannot stand
// behind: one warning per failed condition of the outside-model check, and
// for a search without a root, on which side of the property set's range (5 to 200 degrees C for the fits) the root
// lies. Each names the deck values involved with their values and units.
// Nothing here writes to the report file or the console: the residual is
// evaluated on a copy of the state with its lines discarded.
#pragma once

#include <string>

#include "model/mixstate.hpp"
#include "model/outside_model.hpp"
#include "model/search.hpp"
#include "run/startup.hpp"

namespace vaultmix {

// The check of the state the search left: without a root there is no final
// state, so only the masses count then.
OutsideModel check_run(const MixState& state, const SearchResult& result);

// One line per failed condition, each ending in "\n"; "" when none failed.
std::string outside_model_warnings(const DeckValues& deck, const MixState& state,
                                   const SearchResult& result, const OutsideModel& outside);

// For the no-root ending: whether the inventory holds more energy than a
// mixture at the top of the property set's range or less than at its bottom, and the deck values that most
// often cause it. One line ending in "\n".
std::string no_root_hint(const DeckValues& deck, const MixState& state);

}  // namespace vaultmix
