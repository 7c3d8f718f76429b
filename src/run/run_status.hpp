// How a run that reached the search ends: the exit status from the search's
// ending and the check of whether the result lies outside the model. Every
// program that runs the search and reports a status uses this one mapping.
#pragma once

#include "model/outside_model.hpp"
#include "model/search.hpp"

namespace vaultmix {

inline constexpr int STATUS_CONVERGED = 0;
inline constexpr int STATUS_NO_ROOT = 1;
inline constexpr int STATUS_NOT_CONVERGED = 2;
inline constexpr int STATUS_OUTSIDE_MODEL = 3;

// No root 1 and no convergence 2 whatever the check says; a converged
// search 3 when its result lies outside the model, else 0.
int run_status(SearchEnd end, const OutsideModel& outside);

}  // namespace vaultmix
