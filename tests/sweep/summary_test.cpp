// Wilks' order statistic and the Monte Carlo summary.
#include <gtest/gtest.h>

#include "sweep/summary.hpp"

namespace vaultmix::sweep {
namespace {

TEST(Wilks, OneSided9595Ranks) {
    // The sample sizes at which the bound moves to the next order statistic
    // (the published table for one-sided 95 %/95 %: 59, 93, 124, 153, 181).
    const std::pair<std::uint64_t, std::uint64_t> cases[] = {
        {1, 0}, {58, 0}, {59, 1}, {92, 1}, {93, 2}, {123, 2}, {124, 3}, {153, 4}, {181, 5},
    };
    for (const auto& [n, rank] : cases) {
        EXPECT_EQ(wilks_rank(n), rank) << "n = " << n;
    }
    // Large n: the rank approaches 5 % of n from below.
    const std::uint64_t r = wilks_rank(1'000'000);
    EXPECT_LT(r, 50'000u);
    EXPECT_GT(r, 49'500u);
}

TEST(Summary, BoundIsTheRightOrderStatistic) {
    Tally t;
    for (int k = 0; k < 93; ++k) {
        t.TFIN.push_back(100.0 + k);
        t.PTFIN.push_back(1000.0 + (k * 37) % 93);  // 1000..1092 shuffled
    }
    t.cases = 95;
    t.no_root = 2;
    const std::string s = summary_text(t);
    EXPECT_NE(s.find("95 cases: 93 converged, 2 no_root"), std::string::npos) << s;
    EXPECT_NE(s.find("PTFIN min 1000 median 1046 max 1092 Pa"), std::string::npos) << s;
    EXPECT_NE(s.find("95/95 upper bound of PTFIN 1091 Pa (the 2nd largest of 93"), std::string::npos) << s;
}

TEST(Summary, TooFewCasesForABound) {
    Tally t;
    t.cases = 58;
    t.TFIN.assign(58, 120.0);
    t.PTFIN.assign(58, 5e5);
    EXPECT_NE(summary_text(t).find("cannot be given: 58 converged cases"), std::string::npos);
    Tally none;
    none.cases = 3;
    none.no_root = 3;
    EXPECT_NE(summary_text(none).find("no converged case"), std::string::npos);
}

}  // namespace
}  // namespace vaultmix::sweep
