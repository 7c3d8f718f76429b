// The Monte Carlo summary: spread of the final temperature and pressure over
// the converged cases inside the model, and the one-sided 95 %/95 % upper
// bound of the final pressure by Wilks' order statistics over all cases.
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

// The most cases one run may summarise: the summary keeps up to about
// 8.4 bytes a case (see Tally), so this bounds it near 850 MB.
inline constexpr std::uint64_t MAX_SUMMARY_CASES = 100'000'000;

// The figures of a run of `cases` cases, fed case by case (in any order).
// It keeps only what the summary needs: the smallest cases/2 + 1 values of
// TFIN and of PTFIN (enough for an exact median of any subset) and the
// wilks_rank(cases) largest values of PTFIN; about 8.4 bytes a case at most.
class Tally {
public:
    explicit Tally(std::uint64_t cases);

    std::uint64_t no_root = 0;
    std::uint64_t not_converged = 0;
    std::uint64_t outside = 0;            // converged or not, outside the model
    std::uint64_t converged_outside = 0;  // converged and outside the model

    // A converged case inside the model.
    void add_in_model(double TFIN, double PTFIN);

    // The summary lines (each ending in a line feed). Reorders the kept values.
    std::string text();

private:
    std::uint64_t cases_;
    std::uint64_t in_model_ = 0;
    std::uint64_t low_capacity_;  // cases / 2 + 1
    std::uint64_t top_capacity_;  // wilks_rank(cases)
    double TFIN_min_ = 0, TFIN_max_ = 0, PTFIN_min_ = 0, PTFIN_max_ = 0;
    std::vector<double> TFIN_low_, PTFIN_low_;  // max-heaps of the smallest values
    std::vector<double> PTFIN_top_;             // min-heap of the largest values
};

}  // namespace vaultmix::sweep
