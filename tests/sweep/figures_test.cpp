// The summary's readable figures and Spearman's rank correlation.
#include <gtest/gtest.h>

#include <cmath>

#include "sweep/figures.hpp"
#include "sweep/spearman.hpp"

namespace vaultmix::sweep {
namespace {

TEST(Figures, SignificantDigitsAndDecimals) {
    const std::pair<double, const char*> five[] = {
        {0.350124, "0.35012"}, {0.1, "0.10000"},   {84.57, "84.570"},  {1.0, "1.0000"},
        {9.99996, "10.000"},   {99999.7, "100000"}, {101300, "101300"}, {1392218.99, "1392200"},
        {1.23456e-7, "1.2346e-07"}, {-2.5e-3, "-0.0025000"}, {0.0, "0.0000"}, {2e15, "2.0000e+15"},
    };
    for (const auto& [x, text] : five) EXPECT_EQ(significant(x, 5), text) << x;
    EXPECT_EQ(mpa(1392218.9979), "1.3922 MPa");
    EXPECT_EQ(celsius(100.005), "100.00 °C");  // 100.005 is just below its decimal
    EXPECT_EQ(celsius(-3.0), "-3.00 °C");
    EXPECT_EQ(decimals(0.99996, 4), "1.0000");
    EXPECT_EQ(deck_figure(2, 30.0), "30.00 °C");  // TCONT
    EXPECT_EQ(deck_figure(4, 2230.81), "2230.8 m3");  // VPS
}

TEST(Spearman, AverageRanksForTies) {
    // Tied values share the mean of the ranks they occupy: the three 5s hold ranks 3, 4 and 5, so
    // each gets 4.
    EXPECT_EQ(average_ranks({5, 1, 5, 5, 0}), (std::vector<double>{4, 2, 4, 4, 1}));
    EXPECT_EQ(average_ranks({2, 2}), (std::vector<double>{1.5, 1.5}));
    EXPECT_EQ(average_ranks({-1, 3, 2}), (std::vector<double>{1, 3, 2}));
}

// Only order matters, so 1e9 in the first row still gives rho 1; ties take average ranks before
// the correlation is taken.
TEST(Spearman, CorrelationOfRanks) {
    struct Case {
        std::vector<double> x, y;
        double rho;
    };
    const Case cases[] = {
        {{1, 2, 3, 4}, {10, 20, 30, 1e9}, 1.0},
        {{1, 2, 3, 4}, {4, 3, 2, 1}, -1.0},
        {{1, 2, 2, 3}, {1, 3, 2, 4}, 3.0 / std::sqrt(10.0)},  // ranks 1 2.5 2.5 4
        {{3, 1, 2}, {10, 10, 20}, 0.0},                        // ranks 1.5 1.5 3 against 3 1 2
        {{0.5, 0.25, 0.125, 0.0625, 1}, {1, 2, 3, 4, 0}, -1.0},
    };
    for (const Case& c : cases) {
        // Each result must agree within 1e-15.
        EXPECT_NEAR(spearman(c.x, c.y), c.rho, 1e-15) << c.x.size() << " values";
    }
    // A constant column has no spread of ranks, so the correlation is expected to be NaN whichever
    // side is constant.
    EXPECT_TRUE(std::isnan(spearman({7, 7, 7}, {1, 2, 3})));
    EXPECT_TRUE(std::isnan(spearman({1, 2, 3}, {0, 0, 0})));
}

}  // namespace
}  // namespace vaultmix::sweep
