#include "sweep/statistics.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "sweep/summary.hpp"

namespace vaultmix::sweep {

std::string_view bound_side_name(BoundSide side) {
    return side == BoundSide::upper ? "upper" : side == BoundSide::lower ? "lower" : "two-sided";
}

bool parse_bound_side(std::string_view text, BoundSide& side) {
    for (const BoundSide s : {BoundSide::upper, BoundSide::lower, BoundSide::two_sided}) {
        if (text == bound_side_name(s)) {
            side = s;
            return true;
        }
    }
    return false;
}

double percentile(const std::vector<double>& sorted, double q) {
    const double h = static_cast<double>(sorted.size() - 1) * q;
    const double below = std::floor(h);
    const std::size_t k = static_cast<std::size_t>(below);
    if (k + 1 >= sorted.size()) return sorted.back();
    const double t = h - below, a = sorted[k], b = sorted[k + 1];
    // numpy's interpolation: from the nearer order statistic.
    return t >= 0.5 ? b - (b - a) * (1.0 - t) : a + (b - a) * t;
}

Spread spread_of(std::vector<double>& values) {
    Spread s;
    s.count = values.size();
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    const double n = static_cast<double>(values.size());
    double sum = 0.0;
    for (const double x : values) sum += x;
    // A constant sample is its value, spread 0 (its rounded sum / n need not be).
    s.mean = values.front() == values.back() ? values.front() : sum / n;
    double squares = 0.0;
    for (const double x : values) squares += (x - s.mean) * (x - s.mean);
    s.sd = values.size() > 1 ? std::sqrt(squares / (n - 1.0)) : std::numeric_limits<double>::quiet_NaN();
    s.min = values.front();
    s.max = values.back();
    s.p5 = percentile(values, 0.05);
    s.p50 = percentile(values, 0.50);
    s.p95 = percentile(values, 0.95);
    return s;
}

std::uint64_t wilks_order(std::uint64_t n, const BoundSettings& settings) {
    // The r-th smallest with the s-th largest hold content P with the
    // confidence that at least r + s samples fall outside the P-quantiles,
    // as the (r + s)-th largest alone does for a one-sided bound.
    const std::uint64_t one_sided = wilks_rank(n, settings.coverage, settings.confidence);
    return settings.side == BoundSide::two_sided ? one_sided / 2 : one_sided;
}

std::uint64_t wilks_cases(std::uint64_t order, const BoundSettings& settings) {
    if (order == 0) return 0;
    // wilks_order grows with n: double up to a bracket, then bisect.
    std::uint64_t high = 1;
    while (wilks_order(high, settings) < order) {
        if (high >= (std::uint64_t{1} << 40)) return 0;
        high *= 2;
    }
    std::uint64_t low = high / 2;  // wilks_order(low) < order, or low == 0
    while (high - low > 1) {
        const std::uint64_t mid = low + (high - low) / 2;
        (wilks_order(mid, settings) >= order ? high : low) = mid;
    }
    return high;
}

}  // namespace vaultmix::sweep
