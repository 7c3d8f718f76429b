// A study of solves: the base deck, or each case of a grid or list over
// other variables, solved for a target. Ties the solve to the command line,
// the runner's blocks and the summary on standard error.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "sweep/options.hpp"
#include "sweep/runner.hpp"
#include "sweep/solve.hpp"
#include "sweep/study.hpp"

namespace vaultmix::sweep {

// Reads --solve, --target and --within and checks them against the study:
// a target needs --solve and --solve a target, the solved variable is not
// varied too, no --samples, and --plot needs a grid variable. Leaves `request`
// empty for a plain study. Returns "" or an error naming the argument.
std::string make_solve(const Options& o, const Study& study, std::optional<SolveRequest>& request);

// The runner's per-case function: solve the case, append its row, its note
// and, with plot_data, its plot line "x solved" (NaN for none; groups of the
// second grid variable apart by two blank lines).
std::function<void(std::uint64_t, const DeckValues&, Block&)> solve_each_case(
    const Study& study, const SolveRequest& request, std::uint64_t first, bool plot_data);

// gnuplot's commands that draw the solved value against the first grid
// variable over cases [first, last), one curve per value of the second,
// unconverged solutions ringed.
std::string solve_plot_commands(const Study& study, const SolveRequest& request, std::uint64_t first,
                                std::uint64_t last);

// The cases of a solve by solution and the model runs made.
struct SolveTotals {
    std::uint64_t solutions[3] = {};  // by Solution
    std::uint64_t model_runs = 0;
    void add(const Block& b);
    // The closing summary line.
    std::string text(const SolveRequest& request) const;
};

}  // namespace vaultmix::sweep
