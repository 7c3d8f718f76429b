// How a run that reached the search ends: the exit status from the search's
// ending and the check of whether the result lies outside the model. Every
// program that runs the search and reports a status uses this one mapping.
#pragma once

#include "model/outside_model.hpp"
#include "model/search.hpp"
#include "run/exit_status.hpp"

namespace vaultmix {

// No root 1 and no convergence 2 whatever the check says; a converged
// search 3 when its result lies outside the model, else 0.
int run_status(SearchEnd end, const OutsideModel& outside);

}  // namespace vaultmix
