// The figures of a Monte Carlo study's outputs: moments and percentiles of
// sorted values, and Wilks' order-statistic tolerance bounds. Every figure
// is a function of the values as a set: the sums run over them sorted, so
// the cases' arrival order never shows.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace vaultmix::sweep {

// Which end(s) of the distribution a tolerance bound covers.
enum class BoundSide { upper, lower, two_sided };

// "upper", "lower", "two-sided".
std::string_view bound_side_name(BoundSide side);
// Parses one of bound_side_name's names; false for any other text.
bool parse_bound_side(std::string_view text, BoundSide& side);

// The tolerance bound's settings: content `coverage` with `confidence`,
// both strictly between 0 and 1.
struct BoundSettings {
    double coverage = 0.95;
    double confidence = 0.95;
    BoundSide side = BoundSide::upper;
};

// The spread of n values: the sample standard deviation (divisor n - 1,
// NaN for one value), and the 5, 50 and 95 % percentiles by linear
// interpolation between order statistics (Hyndman and Fan's type 7,
// numpy.percentile's default).
struct Spread {
    std::uint64_t count = 0;
    double mean = 0, sd = 0, min = 0, p5 = 0, p50 = 0, p95 = 0, max = 0;
};

// The spread of `values`, which it sorts (ascending). Sums run over the
// sorted values: equal sets of values give equal figures, bit for bit.
// Count 0 and zeros for no value.
Spread spread_of(std::vector<double>& values);

// The q-quantile (0 <= q <= 1) of ascending `sorted` (not empty), type 7:
// h = (n - 1) q, x[floor h] + (h - floor h) (x[floor h + 1] - x[floor h]).
double percentile(const std::vector<double>& sorted, double q);

// Wilks' order for a tolerance bound over n samples: the largest r such
// that the r-th largest (upper), the r-th smallest (lower), or the r-th
// smallest with the r-th largest (two-sided) bounds content `coverage`
// with at least `confidence`. 0 when n is too small.
std::uint64_t wilks_order(std::uint64_t n, const BoundSettings& settings);

// The fewest samples for which wilks_order is at least `order` (59 for
// the first one-sided 95/95 order, 93 for the second and for the first
// two-sided one); 0 when that exceeds 2^40 samples.
std::uint64_t wilks_cases(std::uint64_t order, const BoundSettings& settings);

}  // namespace vaultmix::sweep
