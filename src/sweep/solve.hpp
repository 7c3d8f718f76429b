// Solving a case for a target: the value of one deck variable at which a
// final figure (TFIN, PTFIN, PVFIN or PAFIN) equals a given value. Each
// evaluation is one full model run (run_case, or the runner given), so the
// solved row holds what vaultmix computes for a deck with the solved value.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "sweep/case_run.hpp"
#include "sweep/solver.hpp"

namespace vaultmix::sweep {

// A final figure at the solved value within this relative distance of the
// target is an exact solution.
inline constexpr double EXACT_RELATIVE_TOLERANCE = 1e-9;

inline constexpr std::array<std::string_view, 4> OUTPUT_NAMES = {"TFIN", "PTFIN", "PVFIN", "PAFIN"};
inline constexpr std::array<std::string_view, 4> OUTPUT_UNITS = {"degrees C", "Pa", "Pa", "Pa"};

// The figure's index in OUTPUT_NAMES, or nothing.
std::optional<int> output_index(std::string_view name);

// The figure of a final state (not a number for no_root).
double output_of(const SearchResult& s, int output);

// Open physical limits of a deck variable: volumes, specific volume,
// pressure and reference temperature above 0, the containment temperature
// above absolute zero, the liquid's energy unbounded.
void variable_limits(int variable, double& low, double& high);

struct SolveRequest {
    int variable = 0;       // solved deck variable (index in VARIABLE_NAMES), or a case file's key's index
    std::string name;       // the case file's key solved for; "" for a deck variable
    int output = 1;         // target figure (index in OUTPUT_NAMES)
    double target = 0.0;
    bool within = false;    // search [low, high] instead of expanding
    double low = 0.0, high = 0.0;
    PropertySet properties = PropertySet::fits;  // of every run
};

enum class Solution {
    exact,        // the figure at the solved value meets the target within 1e-9
    unconverged,  // the solved value's own run stops after 1000 passes
    none,         // the target is not reached
};

struct SolvedCase {
    Solution solution = Solution::none;
    DeckValues deck;     // the case with the solved value (none: as given)
    CaseResult result;   // the run of `deck` (none: not run)
    RootResult root;
    bool outside_limits = false;  // none: the deck's value is not inside the limits
    // The least and greatest final figure of the search's runs (not a number
    // when none had one): the figure itself, not the root's distance from the
    // target, which a far target swamps.
    double reached_low = std::numeric_limits<double>::quiet_NaN();
    double reached_high = std::numeric_limits<double>::quiet_NaN();
};

// Parses the arguments of --solve VAR, --target OUT=VALUE and --within A:B
// (within may be ""). Returns an error text naming the argument, or "".
std::string parse_solve_request(const std::string& variable, const std::string& target,
                             const std::string& within, SolveRequest& request);

// Parses --target OUT=VALUE (VALUE in the unit of OUT_UNITS) for --solve
// `solved` as given. Returns an error text naming the argument, or "".
std::string parse_solve_target(const std::string& solved, const std::string& target, SolveRequest& request);

// What the request solves for: its key, or its deck variable's name.
std::string solved_name(const SolveRequest& request);

using CaseRunner = std::function<CaseResult(const DeckValues&)>;

// Solves one case for the request. `run` evaluates a deck (run_case on the
// request's property set when not given); it must be safe to call from several
// threads at once when cases are solved in parallel.
SolvedCase solve_case(const DeckValues& base, const SolveRequest& request, const CaseRunner& run = {});

// "OUT=VALUE" with the value in shortest form.
std::string target_text(const SolveRequest& request);

// The CSV header of a solve: the sweep's columns, then target and solution.
std::string solve_header();

// Appends the row of a solved case `index`, with its line feed: the sweep's
// row of the solved deck and run (append_row, `end` from row_end), with the
// target and the solution before the properties column. A none row leaves
// the solved variable's cell and the run's cells empty.
void append_solved_row(std::string& out, const SolveRequest& request, const SolvedCase& c, std::uint64_t index,
                       const std::string& end);

// What the summary says about a case ("" for a plain exact solution): why a
// case is unconverged or none and, for several roots, that the one nearest
// the deck's value was taken. `label` names the case ("" for the base deck);
// each line ends in a line feed.
std::string solve_note(const SolveRequest& request, const DeckValues& base, const SolvedCase& c,
                       const std::string& label);
// solve_note for a case whose solved value was `start` before the solve
// (the case file's value of the key, for a key's request).
std::string solve_note_from(const SolveRequest& request, double start, const SolvedCase& c, const std::string& label);

// For an unconverged fits solution, the line that gives the solution of the
// same case under IF97 (`c` solved with request.properties if97) for comparison.
std::string comparison_note(const SolveRequest& request, const SolvedCase& c, const std::string& label);

}  // namespace vaultmix::sweep
