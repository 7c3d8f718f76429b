// Spearman's rank correlation, ties given the average of the ranks they
// span (as scipy.stats.spearmanr does).
#pragma once

#include <vector>

namespace vaultmix::sweep {

// The 1-based ranks of x in ascending order; equal values share the mean
// of their ranks (1, 2.5, 2.5, 4).
std::vector<double> average_ranks(const std::vector<double>& x);

// Pearson's correlation of the average ranks of x and y (same length, at
// least 2); NaN when either is constant. Sums run in the vectors' order.
double spearman(const std::vector<double>& x, const std::vector<double>& y);

}  // namespace vaultmix::sweep
