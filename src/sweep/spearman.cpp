#include "sweep/spearman.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

namespace vaultmix::sweep {

std::vector<double> average_ranks(const std::vector<double>& x) {
    std::vector<std::uint32_t> order(x.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return x[a] < x[b]; });
    std::vector<double> rank(x.size());
    for (std::size_t k = 0; k < order.size();) {
        std::size_t end = k + 1;
        while (end < order.size() && x[order[end]] == x[order[k]]) {
            ++end;
        }
        // Positions k..end-1 hold ranks k+1..end: their mean.
        const double shared = 0.5 * (static_cast<double>(k + 1) + static_cast<double>(end));
        for (std::size_t j = k; j < end; ++j) {
            rank[order[j]] = shared;
        }
        k = end;
    }
    return rank;
}

double spearman(const std::vector<double>& x, const std::vector<double>& y) {
    const std::vector<double> rx = average_ranks(x), ry = average_ranks(y);
    // Average ranks always have the mean (n + 1) / 2.
    const double mean = 0.5 * (static_cast<double>(x.size()) + 1.0);
    double sxy = 0.0, sxx = 0.0, syy = 0.0;
    for (std::size_t k = 0; k < rx.size(); ++k) {
        const double dx = rx[k] - mean, dy = ry[k] - mean;
        sxy += dx * dy;
        sxx += dx * dx;
        syy += dy * dy;
    }
    if (sxx == 0.0 || syy == 0.0) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return std::clamp(sxy / std::sqrt(sxx * syy), -1.0, 1.0);
}

}  // namespace vaultmix::sweep
