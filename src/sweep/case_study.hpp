// A study over a case file's keys: its operands read (first alone, then
// against the case file), its cases' values, each case run and written as a
// CSV row, and the solve of one key for a target. The runner and the
// summary are the deck's study's; the values of an axis or a draw are in
// the unit given (or the one the case file writes the key in), each row and
// the summary in the key's bare unit (column_unit).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sweep/case_base.hpp"
#include "sweep/case_keys.hpp"
#include "sweep/options.hpp"
#include "sweep/runner.hpp"
#include "sweep/solve.hpp"
#include "sweep/study.hpp"

namespace vaultmix::sweep {

// What the command line says of a case file's study, read before the file.
struct CaseOperands {
    std::vector<KeyOperand> varied;  // KEY=VALUES in the order given
    std::vector<GridAxis> axes;      // a grid's, `variable` the operand's index
    std::vector<Draw> draws;         // a Monte Carlo study's, likewise
    bool solving = false;            // --solve KEY
    KeyName solved;
    SolveRequest request;            // its target and --within, in the unit given
    const Unit* within_unit = nullptr;
};

// Reads the KEY=VALUES operands, --solve, --target and --within and checks
// them against one another: "" or a usage error naming the argument. A
// case file's study draws no plot.
std::string read_case_operands(const Options& o, CaseOperands& operands);

struct CaseStudy {
    CaseBase base;
    std::vector<CaseKey> keys;          // the varied keys in the order given, then the solved one
    std::optional<SolveRequest> solve;  // `variable`: the solved key's index in `keys`; bare values
    std::size_t varied() const { return keys.size() - (solve ? 1 : 0); }
};

// Places the operands' keys in the case file `cs.base` (read and sound)
// and fills `cs` and `study` (its axes or draws, keys, units and the
// fingerprint of the file and the values' units): "" or a usage error (a
// key the file cannot take, a key varied twice or both solved and varied).
std::string make_case_study(const Options& o, CaseOperands operands, CaseStudy& cs, Study& study);

// The CSV header: each key with its unit ("containment.pressure [Pa]"),
// then ending, passes, the final figures with their units, XQUAL,
// physical, phase, case, cases, study (a solve's target and solution) and
// properties, with its line feed.
std::string case_csv_header(const CaseStudy& cs);

// Appends the row of case `index`: the keys' bare values, ending
// (converged, no_root, not_converged, or refused: the converter refused the
// values), passes, TFIN, PTFIN, PVFIN, PAFIN, XQUAL, physical (yes when
// vaultmix would exit 0 on the case; no for a refused case; empty for
// no_root), phase (saturated or superheated; empty without a final state),
// the index and `end` from row_end.
void append_case_row(std::string& out, std::span<const double> values, const CaseOutcome& r,
                     std::uint64_t index, const std::string& end);

using EachCase = std::function<void(std::uint64_t, const DeckValues&, const RunSettings&, const std::string&, Block&)>;

// The runner's per-case function of a plain study: run the case, append its
// row, add it to the block's summary.
EachCase case_each_case(const CaseStudy& cs, const Study& study);

// The runner's per-case function of a solve: solve the case for the key,
// append its row and its note.
EachCase case_solve_each_case(const CaseStudy& cs, const Study& study);

// Solves one case (the grid keys' bare values `grid`) for the solved key of
// `cs`, as solve_case solves a deck: each evaluation one run of the case;
// one the converter refuses has no final figure. `last` gets the run of
// the solution.
SolvedCase solve_case_key(const CaseStudy& cs, std::span<const double> grid, const SolveRequest& request,
                          CaseOutcome& last);

}  // namespace vaultmix::sweep
