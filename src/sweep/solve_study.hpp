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

// The runner's per-case function: solve the case, append its row and its
// note and, when the settings draw a plot, its point (the solved value
// against the grid variable).
std::function<void(std::uint64_t, const DeckValues&, const RunSettings&, const std::string&, Block&)> solve_each_case(
    const Study& study, const SolveRequest& request);

// The picture's frame of a solve: the study's, with the solved variable
// as its y axis.
PlotFrame solve_plot_frame(const Study& study, const SolveRequest& request, std::string deck_title);

// The cases of a solve by solution and the model runs made.
struct SolveTotals {
    std::uint64_t solutions[3] = {};  // by Solution
    std::uint64_t model_runs = 0;
    void add(const Block& b);
    // The closing summary line.
    std::string text(const SolveRequest& request) const;
};

}  // namespace vaultmix::sweep
