// The fits' one discontinuity: the vapour-volume fit changes tables at 100
// degrees C, where it drops by about 7.5 %. A release whose balance changes
// sign across that drop has no root with the fits: the bisection closes on
// 100 degrees C and the search ends without converging.
#pragma once

#include "model/correlations.hpp"
#include "model/mixstate.hpp"
#include "model/search.hpp"

namespace vaultmix {

// F(T) on both sides of the switch: at the largest double below 100 degrees
// C and at 100.
struct SwitchJump {
    double below;  // J
    double at;     // J
};

// Evaluates FRES on a copy of the state (fits, nobody watching).
SwitchJump fits_switch_jump(const MixState& state);

// Whether a search ended at the fits' switch: a fits search that did not
// converge, whose final temperature is 100 degrees C (to 1e-9 K), with F
// of opposite signs on the two sides of the switch.
bool ended_at_fits_switch(const MixState& state, const SearchResult& result);

}  // namespace vaultmix
