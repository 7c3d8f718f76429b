// The Monte Carlo summary: spread of the final temperature and pressure over
// the converged cases and the one-sided 95 %/95 % upper bound of the final
// pressure by Wilks' order statistics.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vaultmix::sweep {

// The rank r (1 = the largest) of the order statistic of n samples that is
// a one-sided upper bound of the `coverage` quantile with at least
// `confidence`: the largest r with P(at least r of n samples above the
// quantile) >= confidence. 0 when n is too small (n < 59 for 95/95).
std::uint64_t wilks_rank(std::uint64_t n, double coverage = 0.95, double confidence = 0.95);

struct Tally {
    std::uint64_t cases = 0;
    std::uint64_t no_root = 0;
    std::uint64_t not_converged = 0;
    std::uint64_t outside = 0;  // converged or not, outside the model
    std::vector<double> TFIN;   // converged cases only
    std::vector<double> PTFIN;
};

// The summary lines (each ending in a line feed). Sorts the tally's lists.
std::string summary_text(Tally& tally);

}  // namespace vaultmix::sweep
