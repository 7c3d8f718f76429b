// A bracketing root search on a function of one real variable that may be
// undefined (not a number) in places: find where f(x) = 0 nearest a start
// value, inside open limits or a given closed bracket.
//
// Without a bracket the search expands outward from the start on both sides,
// geometrically (the distance to a finite limit, or a step that doubles when
// there is none), until f changes sign, f is undefined or the limit is
// reached. The bracket that holds a sign change is then scanned at
// SCAN_INTERVALS points, so that several roots in it are counted; of the
// sign changes seen, the nearest on each side of the start are solved and the
// closer root wins. A given bracket that shows no sign change so and spans
// more than a factor of 4 in distance from its pivot (the finite lower limit,
// else 0) is scanned again on each side of the pivot in the logarithm of that
// distance, and at the start: no step is ever the difference of its ends,
// which for a bracket as wide as doubles go is beyond the largest double. Each is solved by Brent's method (inverse quadratic or
// secant steps, safeguarded by bisection) until the bracket is within 1e-12
// relative or no double lies strictly between its ends.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>

namespace vaultmix::sweep {

inline constexpr double SOLVE_RELATIVE_TOLERANCE = 1e-12;
inline constexpr int SCAN_INTERVALS = 16;
inline constexpr int MAX_EXPANSIONS = 64;  // steps on each side without a sign change
inline constexpr int MAX_SOLVE_STEPS = 400;  // Brent steps on one bracket

struct RootQuery {
    double start = 0.0;  // where the search starts (the deck's value)
    // Open limits of the variable: the search stays strictly inside.
    double low_limit = -std::numeric_limits<double>::infinity();
    double high_limit = std::numeric_limits<double>::infinity();
    // A closed bracket given by the caller (low < high), used instead of the
    // expansion when `bracketed`.
    bool bracketed = false;
    double low = 0.0, high = 0.0;
};

enum class RootEnd {
    found,        // x is the root's end of a final bracket (or f(x) == 0)
    not_reached,  // no sign change of f in the searched range
    undefined,    // f was not a number inside a bracket being solved
};

struct RootResult {
    RootEnd end = RootEnd::not_reached;
    double x = 0.0;   // found: the end of the final bracket with the smaller |f|
    double fx = 0.0;  // f(x)
    int roots = 0;    // sign changes (or exact zeros) seen in the searched range
    // The range searched where f is defined, and the least and greatest f
    // seen there (not a number when f was defined nowhere).
    double searched_low = 0.0, searched_high = 0.0;
    double f_min = std::numeric_limits<double>::quiet_NaN();
    double f_max = std::numeric_limits<double>::quiet_NaN();
    std::int64_t evaluations = 0;
};

// f returns not a number where it has no value.
RootResult find_root(const std::function<double(double)>& f, const RootQuery& query);

// Brent's method on [a, b] with fa = f(a), fb = f(b) of opposite signs (or
// one of them 0). Fills x, fx, adds to evaluations; end is found, or
// undefined when f gives not a number inside.
void solve_bracket(const std::function<double(double)>& f, double a, double fa, double b, double fb,
                   RootResult& r);

}  // namespace vaultmix::sweep
