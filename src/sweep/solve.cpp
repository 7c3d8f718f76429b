#include "sweep/solve.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "report/shortest_form.hpp"
#include "sweep/draw_limits.hpp"
#include "sweep/study.hpp"

namespace vaultmix::sweep {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// Six significant digits, for the summary's ranges.
std::string six(double x) {
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 6).ptr);
}

std::string name_of(const SolveRequest& s) { return solved_name(s); }
std::string output_name(const SolveRequest& s) { return std::string(OUTPUT_NAMES[s.output]); }

const char* solution_name(Solution s) {
    const char* const names[] = {"exact", "unconverged", "none"};
    return names[static_cast<int>(s)];
}

bool meets_target(double value, double target) {
    return std::fabs(value - target) <= EXACT_RELATIVE_TOLERANCE * std::fabs(target);
}

}  // namespace

std::string solved_name(const SolveRequest& request) {
    return request.name.empty() ? std::string(VARIABLE_NAMES[request.variable]) : request.name;
}

std::optional<int> output_index(std::string_view name) {
    for (int i = 0; i < static_cast<int>(OUTPUT_NAMES.size()); ++i) {
        if (OUTPUT_NAMES[i] == name) return i;
    }
    return std::nullopt;
}

double output_of(const SearchResult& s, int output) {
    if (s.end == SearchEnd::no_root) return std::numeric_limits<double>::quiet_NaN();
    const double figures[] = {s.TFIN, s.PTFIN, s.PVFIN, s.PAFIN};
    return figures[output];
}

void variable_limits(int variable, double& low, double& high) {
    // The physical range's lower end (what a draw may not cross), open here.
    low = deck_range(variable).low;
    high = INF;
}

SolvedCase solve_case(const DeckValues& base, const SolveRequest& request, const CaseRunner& runner) {
    const CaseRunner run =
        runner ? runner : [set = request.properties](const DeckValues& d) { return run_case(d, set); };
    SolvedCase c;
    c.deck = base;
    RootQuery q;
    q.start = value_of(base, request.variable);
    variable_limits(request.variable, q.low_limit, q.high_limit);
    q.bracketed = request.within;
    q.low = request.low;
    q.high = request.high;
    if (!request.within && !(q.start > q.low_limit && q.start < q.high_limit)) {
        c.outside_limits = true;
        return c;
    }
    const auto f = [&](double x) {
        DeckValues d = base;
        value_of(d, request.variable) = x;
        // An infinite figure (the model overflows at absurd values) is no
        // final state, not a crossing of the target.
        const double run_figure = output_of(run(d).search, request.output);
        const double figure = std::isfinite(run_figure) ? run_figure : std::numeric_limits<double>::quiet_NaN();
        c.reached_low = std::fmin(c.reached_low, figure);  // fmin and fmax pass over not a number
        c.reached_high = std::fmax(c.reached_high, figure);
        return figure - request.target;
    };
    c.root = find_root(f, q);
    if (c.root.end != RootEnd::found) return c;
    value_of(c.deck, request.variable) = c.root.x;
    c.result = run(c.deck);
    if (c.result.search.end == SearchEnd::not_converged) {
        c.solution = Solution::unconverged;
    } else if (meets_target(output_of(c.result.search, request.output), request.target)) {
        c.solution = Solution::exact;
    }
    return c;
}

std::string target_text(const SolveRequest& request) { return output_name(request) + "=" + shortest_text(request.target); }

// The sweep's header and rows end in the properties column, which stays
// last: the solve's two columns go in front of it.
std::string solve_header() {
    std::string h = csv_header();
    h.insert(h.rfind(','), ",target,solution");
    return h;
}

void append_solved_row(std::string& out, const SolveRequest& request, const SolvedCase& c, std::uint64_t index,
                       const std::string& end) {
    if (c.solution != Solution::none) {
        append_row(out, c.deck, c.result, index, end);
    } else {
        for (int v = 0; v < VARIABLE_COUNT; ++v) {
            if (v != request.variable) out += shortest_text(value_of(c.deck, v));
            out += ',';
        }
        out += ",,,,,,,,";  // ending to physical: no run
        out += std::to_string(index) + end;
    }
    out.insert(out.rfind(',', out.size() - 1), "," + target_text(request) + "," + solution_name(c.solution));
}

// For a target beyond every figure reached that reads as another unit's
// (a pressure in MPa or bar, a temperature in kelvin): what it is in the
// targets' unit; "" otherwise.
std::string unit_hint(const SolveRequest& request, const SolvedCase& c) {
    const double t = request.target;
    if (request.output != 0 && t > 0.0 && t < 1e3 && t < c.reached_low) {
        return "; targets are in Pa: " + six(t) + " MPa is " + six(t * 1e6) + ", " + six(t) + " bar is " +
               six(t * 1e5);
    }
    if (request.output == 0 && t >= 233.15 && t <= 673.15 && t > c.reached_high) {
        return "; targets are in degrees C: " + six(t) + " K is " + six(t - 273.15);
    }
    return "";
}

std::string solve_note(const SolveRequest& request, const DeckValues& base, const SolvedCase& c,
                       const std::string& label) {
    return solve_note_from(request, value_of(base, request.variable), c, label);
}

std::string solve_note_from(const SolveRequest& request, double start, const SolvedCase& c, const std::string& label) {
    const std::string who = "vaultmix-sweep: " + (label.empty() ? std::string() : label + ": ");
    const std::string var = name_of(request), out = output_name(request), unit(OUTPUT_UNITS[request.output]);
    const std::string base_word = request.name.empty() ? "the deck's " : "the case file's ";
    std::string note;
    if (c.root.roots > 1 && c.root.end == RootEnd::found) {
        note += who + std::to_string(c.root.roots) + " values of " + var + " between " +
                six(c.root.searched_low) + " and " + six(c.root.searched_high) + " meet " +
                target_text(request) + "; the one nearest " + base_word + var + " = " + six(start) +
                " is given\n";
    }
    switch (c.solution) {
    case Solution::exact:
        break;
    case Solution::unconverged:
        note += who + var + " = " + shortest_text(c.root.x) + " meets " + target_text(request) +
                (request.output == 0 ? std::string()
                                  : " (" + out + " = " + six(output_of(c.result.search, request.output)) + " " +
                                        unit + ")") +
                ", but its run stops after 1000 passes without convergence at TFIN = " +
                six(c.result.search.TFIN) + " degrees C" +
                (c.result.search.TFIN == 100.0 ? ", where the saturation fits change tables" : "") + "\n";
        break;
    case Solution::none:
        if (c.outside_limits) {
            note += who + base_word + var + " = " + six(start) +
                    " is outside its physical limits: give the range with --within A:B\n";
        } else if (c.root.end == RootEnd::undefined) {
            note += who + out + " has no value (no root of the energy balance) at " + var + " = " +
                    six(c.root.x) + ", inside the bracket of " + target_text(request) + "\n";
        } else if (c.root.end == RootEnd::found) {
            note += who + target_text(request) + " is not reached: " + out + " jumps across it at " + var +
                    " = " + shortest_text(c.root.x) + " (" + out + " = " +
                    six(output_of(c.result.search, request.output)) + " " + unit + " there)\n";
        } else if (std::isnan(c.root.f_min)) {
            note += who + target_text(request) + " is not reached: no value of " + var +
                    " searched gives a final state\n";
        } else {
            note += who + target_text(request) + " is not reached: " + out + " goes from " + six(c.reached_low) +
                    " to " + six(c.reached_high) + " " + unit + " for " + var + " from " +
                    six(c.root.searched_low) + " to " + six(c.root.searched_high) + unit_hint(request, c) + "\n";
        }
        break;
    }
    return note;
}

std::string comparison_note(const SolveRequest& request, const SolvedCase& c, const std::string& label) {
    const std::string with = "vaultmix-sweep: " + (label.empty() ? std::string() : label + ": ") +
                             "with --properties " +
                             property_set_name(request.properties) + ", ";
    if (c.solution == Solution::none) return with + target_text(request) + " is not reached either\n";
    return with + name_of(request) + " = " + shortest_text(c.root.x) + " meets " + target_text(request) + " (" +
           solution_name(c.solution) + ", TFIN = " + six(c.result.search.TFIN) + " degrees C)\n";
}

}  // namespace vaultmix::sweep
