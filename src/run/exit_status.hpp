// The exit statuses of vaultmix and vaultmix-sweep, one name each. A severe
// diagnostic ends a run with its own number as status (diagnostics.hpp);
// the programs' own open and write failures take the numbers of the
// matching diagnostics, so that a script tells them apart the same way.
#pragma once

#include "run/diagnostics.hpp"

namespace vaultmix {

// vaultmix: how the search ended (run_status.hpp).
inline constexpr int STATUS_CONVERGED = 0;
inline constexpr int STATUS_NO_ROOT = 1;
inline constexpr int STATUS_NOT_CONVERGED = 2;
inline constexpr int STATUS_OUTSIDE_MODEL = 3;  // converged, the result outside the model

// vaultmix --check: something in the deck is implausible.
inline constexpr int STATUS_IMPLAUSIBLE = 3;

// Both programs: a case file that is not TOML, one with a wrong or missing
// value (the deck's statuses for the like).
inline constexpr int STATUS_CASE_SYNTAX = 59;
inline constexpr int STATUS_CASE_VALUE = 64;

// Both programs: a command line not accepted, an output that cannot be
// opened, a write that failed (standard output, the CSV).
inline constexpr int STATUS_USAGE = 4;
inline constexpr int STATUS_OPEN_FAILURE = DIAG_OPEN_FAILURE;  // 30
inline constexpr int STATUS_WRITE_FAILURE = DIAG_WRITE_ERROR;  // 38

// vaultmix-sweep: the CSV is complete but the plot is not; --summarize
// refused its files; no memory for the study.
inline constexpr int STATUS_PLOT_FAILURE = 5;
inline constexpr int STATUS_SUMMARIZE_REFUSED = 6;
// vaultmix-sweep: the study could not have the memory it needs.
inline constexpr int STATUS_NO_MEMORY = 7;

}  // namespace vaultmix
