// Plain-word lines on standard error for a result the model cannot stand
// behind: one warning per failed condition of the outside-model check, and
// for a search without a root, on which side of the property set's range (5 to 200 degrees C for the fits) the root
// lies. Each names the deck values involved with their values and units.
// Nothing here writes to the report file or the console: the residual is
// evaluated on a copy of the state with its lines discarded.
#pragma once

#include <string>
#include <vector>

#include "model/mixstate.hpp"
#include "model/outside_model.hpp"
#include "model/search.hpp"
#include "run/startup.hpp"

namespace vaultmix {

// The check of the state the search left: without a root there is no final
// state, so only the masses count then. An unusable initial inventory
// (check_inventory) is one condition of its own: the quality, and a mass
// that the same deck values spoil, count then no more.
OutsideModel check_run(const DeckValues& deck, const MixState& state, const SearchResult& result);

// The deck values that make the initial inventory unusable: the smallest
// sets of values which, given their ordinary values (deck_table), leave an
// inventory without fault; the values of every such set, as indices into
// deck_table in deck order. Empty when the inventory has no fault.
std::vector<int> inventory_causes(const DeckValues& deck, PropertySet set = PropertySet::fits);

// What makes the inventory that start-up left in `state` unusable and the
// deck values that cause it, without a line end: "MAIR = inf kg ... is not
// finite; the cause is TCONT = -273.15 degrees C: ..."; "" when usable.
std::string inventory_fault_text(const DeckValues& deck, const MixState& state);

// One line per failed condition, each ending in "\n"; "" when none failed.
std::string outside_model_warnings(const DeckValues& deck, const MixState& state,
                                   const SearchResult& result, const OutsideModel& outside);

// For the no-root ending: whether the inventory holds more energy than a
// mixture at the top of the property set's range or less than at its bottom,
// and the deck values that most often cause it. One line ending in "\n"; ""
// when the inventory is unusable, which the warning of
// outside_model_warnings explains instead.
std::string no_root_hint(const DeckValues& deck, const MixState& state);

}  // namespace vaultmix
