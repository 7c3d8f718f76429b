// The solve of a case file's key for a target, case by case.
#include <cmath>
#include <limits>

#include "report/shortest_form.hpp"
#include "sweep/case_study.hpp"
#include "sweep/draw_limits.hpp"

namespace vaultmix::sweep {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// Open limits of a key's bare value: the lower end of its physical range
// (amounts, pressures, specific volumes and heats above 0, a temperature
// above absolute zero, the humidity above 0, an energy unbounded), no upper
// end; a quality unbounded, so that a solve may start at 0. The converter
// refuses a humidity above 100 % and a quality outside 0 to 1.
void key_limits(Quantity q, double& low, double& high) {
    low = q == Quantity::quality ? -INF : quantity_range(q).low;
    high = INF;
}

// "containment.temperature = 30, release.primary.volume = 354": the case's
// grid values ("" for the case file alone).
std::string case_label(const CaseStudy& cs, std::span<const double> grid) {
    std::string label;
    for (std::size_t k = 0; k < grid.size(); ++k) {
        label += (k == 0 ? "" : ", ") + cs.keys[k].key + " = " + shortest_text(grid[k]);
    }
    return label;
}

const char* solution_word(Solution s) {
    const char* const words[] = {"exact", "unconverged", "none"};
    return words[static_cast<int>(s)];
}

// The solve's row: the case's row with the solved value (a none row: the
// grid values alone, then empty cells), the target and the solution before
// the properties column.
void append_solved_case_row(std::string& out, const SolveRequest& request, std::span<const double> grid,
                            const SolvedCase& c, const CaseOutcome& last, std::uint64_t index,
                            const std::string& end) {
    if (c.solution != Solution::none) {
        std::vector<double> values(grid.begin(), grid.end());
        values.push_back(c.root.x);
        append_case_row(out, values, last, index, end);
    } else {
        for (const double x : grid) {
            append_shortest(out, x);
            out += ',';
        }
        out += ",,,,,,,,,,";  // the solved value, ending to phase: no run
        out += std::to_string(index) + end;
    }
    out.insert(out.rfind(',', out.size() - 1), "," + target_text(request) + "," + solution_word(c.solution));
}

}  // namespace

SolvedCase solve_case_key(const CaseStudy& cs, std::span<const double> grid, const SolveRequest& request,
                          CaseOutcome& last) {
    const CaseKey& key = cs.keys.back();
    std::vector<double> values(grid.begin(), grid.end());
    values.push_back(0.0);
    const auto run = [&](double x) {
        values.back() = x;
        return run_case_values(cs.base, cs.keys, values, request.properties);
    };
    SolvedCase c;
    RootQuery q;
    q.start = base_value(cs.base.scan, key);
    key_limits(key.quantity, q.low_limit, q.high_limit);
    q.bracketed = request.within;
    q.low = request.low;
    q.high = request.high;
    if (!request.within && !(q.start > q.low_limit && q.start < q.high_limit)) {
        c.outside_limits = true;
        return c;
    }
    const auto f = [&](double x) {
        const CaseOutcome o = run(x);
        const double figure = o.refused ? NOT_A_NUMBER : output_of(o.solution.search, request.output);
        const double defined = std::isfinite(figure) ? figure : NOT_A_NUMBER;
        c.reached_low = std::fmin(c.reached_low, defined);
        c.reached_high = std::fmax(c.reached_high, defined);
        return defined - request.target;
    };
    c.root = find_root(f, q);
    if (c.root.end != RootEnd::found) return c;
    last = run(c.root.x);
    if (last.refused) return c;
    c.result.search = last.solution.search;
    c.result.XQUAL = last.solution.search.XQUAL;
    c.result.physical = last.physical;
    c.result.at_switch = last.at_switch;
    const double reached = output_of(c.result.search, request.output);
    if (c.result.search.end == SearchEnd::not_converged) {
        c.solution = Solution::unconverged;
    } else if (std::fabs(reached - request.target) <= EXACT_RELATIVE_TOLERANCE * std::fabs(request.target)) {
        c.solution = Solution::exact;
    }
    return c;
}

EachCase case_solve_each_case(const CaseStudy& cs, const Study& study) {
    return [&cs, &study](std::uint64_t i, const DeckValues&, const RunSettings&, const std::string& end, Block& b) {
        const SolveRequest& request = *cs.solve;
        const std::size_t n = cs.varied();
        double values[MAX_VARIED];
        study.varied_values(i, values);
        for (std::size_t k = 0; k < n; ++k) values[k] = cs.keys[k].bare(values[k]);
        const std::span<const double> grid(values, n);
        CaseOutcome last;
        const SolvedCase c = solve_case_key(cs, grid, request, last);
        append_solved_case_row(b.csv, request, grid, c, last, i, end);
        const std::string label = case_label(cs, grid);
        b.notes += solve_note_from(request, base_value(cs.base.scan, cs.keys.back()), c, label);
        if (c.solution == Solution::unconverged && request.properties == PropertySet::fits) {
            SolveRequest reference = request;
            reference.properties = PropertySet::if97;
            CaseOutcome reference_last;
            const SolvedCase r = solve_case_key(cs, grid, reference, reference_last);
            b.notes += comparison_note(reference, r, label);
            b.model_runs += r.root.evaluations + (r.solution == Solution::none ? 0 : 1);
        }
        ++b.solutions[static_cast<int>(c.solution)];
        b.model_runs += c.root.evaluations + (c.solution == Solution::none ? 0 : 1);
    };
}

}  // namespace vaultmix::sweep
