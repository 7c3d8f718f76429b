// Correlations of a study's drawn values with its outputs: Pearson's,
// Spearman's rank correlation (ties given the average of the ranks they
// span, as scipy.stats.spearmanr does), and the partial and standardised
// coefficients of the regression of the output's ranks on every input's.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace vaultmix::sweep {

// The 1-based ranks of x in ascending order; equal values share the mean
// of their ranks (1, 2.5, 2.5, 4).
std::vector<double> average_ranks(const std::vector<double>& x);

// Pearson's correlation of the average ranks of x and y (same length, at
// least 2); NaN when either is constant. Sums run in the vectors' order.
double spearman(const std::vector<double>& x, const std::vector<double>& y);

// Pearson's correlation of x and y (same length, at least 2); NaN when
// either is constant. Sums run in the vectors' order.
double pearson(const std::vector<double>& x, const std::vector<double>& y);

// The rank regression of one output on the inputs, over the same cases:
// for each input its partial rank correlation (PRCC: the correlation of
// the residuals of its ranks and the output's ranks, each regressed on the
// other inputs' ranks) and its standardised rank regression coefficient
// (SRRC: the regression coefficient of its ranks scaled by their standard
// deviation over the output ranks'), and the regression's R^2. A constant
// input takes no part (NaN for it); NaN everywhere when the output is
// constant or the other inputs' ranks cannot be told apart (a singular
// system), or when there are no more cases than inputs.
struct RankRegression {
    std::vector<double> prcc, srrc;
    double r2 = 0;
};

// `ranks`: the cases' rows of `width` average ranks each; the columns
// `inputs` are the inputs' (the result's order), `output` the output's.
// Sums run in the rows' order.
RankRegression rank_regression(std::span<const double> ranks, std::size_t width,
                               std::span<const std::size_t> inputs, std::size_t output);

}  // namespace vaultmix::sweep
