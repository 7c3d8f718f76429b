// Wilks' order statistic and the Monte Carlo summary.
#include <gtest/gtest.h>

#include <cstdio>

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

// 93 converged values 1000..1092 (shuffled) inside the model, TFIN 100..192,
// plus `failed` cases split over the endings that give no final pressure
// inside the model.
Tally tally_of_93(std::uint64_t no_root, std::uint64_t not_converged, std::uint64_t converged_outside) {
    Tally t(93 + no_root + not_converged + converged_outside);
    for (int k = 0; k < 93; ++k) {
        t.add_in_model(100.0 + (k * 37) % 93, 1000.0 + (k * 37) % 93);
    }
    t.no_root = no_root;
    t.not_converged = not_converged;
    t.converged_outside = converged_outside;
    t.outside = converged_outside;
    return t;
}

TEST(Summary, BoundRanksEveryCaseWithoutAFinalPressureAboveTheRest) {
    struct Case {
        std::uint64_t no_root, not_converged, converged_outside;
        const char* line;
    };
    // wilks_rank: 93 -> 2, 95 -> 2, 124 -> 3, 153 -> 4.
    const Case cases[] = {
        {0, 0, 0, "95/95 upper bound of PTFIN 1091 Pa (the 2nd largest of 93 cases, Wilks)\n"},
        {1, 0, 0, "95/95 upper bound of PTFIN 1092 Pa (the 2nd largest of 94 cases, Wilks; the 1 without"},
        {1, 0, 30, "95/95 upper bound of PTFIN cannot be given: it is the 3rd largest of 124 cases, and 31 of "
                   "them (1 no_root, 0 not_converged, 30 converged outside the model) have no final pressure"},
        {0, 2, 0, "95/95 upper bound of PTFIN cannot be given: it is the 2nd largest of 95 cases, and 2 of them"},
        {40, 10, 10, "cannot be given: it is the 4th largest of 153 cases, and 60 of them"},
    };
    for (const Case& c : cases) {
        Tally t = tally_of_93(c.no_root, c.not_converged, c.converged_outside);
        const std::string s = t.text();
        EXPECT_NE(s.find(c.line), std::string::npos) << s;
        // Spread over the converged cases inside the model only.
        EXPECT_NE(s.find("PTFIN over the 93 converged cases inside the model: min 1000 median 1046 max 1092 Pa"),
                  std::string::npos) << s;
        EXPECT_NE(s.find("TFIN over the 93 converged cases inside the model: min 100 median 146 max 192 degrees C"),
                  std::string::npos) << s;
    }
}

TEST(Summary, MedianOfEveryCountWithTheKeptHalf) {
    // Fewer in-model cases than run (the rest no_root), values fed in
    // descending order so that the kept half is replaced all along.
    for (std::uint64_t n : {1u, 2u, 3u, 10u, 11u, 59u, 60u}) {
        Tally t(n + 7);
        t.no_root = 7;
        for (std::uint64_t k = n; k-- > 0;) {
            t.add_in_model(static_cast<double>(k), 10.0 * static_cast<double>(k));
        }
        const double want = (n % 2 == 1) ? static_cast<double>(n / 2) : (n / 2 - 1 + n / 2) / 2.0;
        char buf[64];
        std::snprintf(buf, sizeof buf, "median %g max", 10.0 * want);
        const std::string s = t.text();
        EXPECT_NE(s.find(std::string("PTFIN over the ") + std::to_string(n)), std::string::npos) << s;
        EXPECT_NE(s.find(buf), std::string::npos) << n << ": " << s;
    }
}

TEST(Summary, TooFewCasesForABound) {
    Tally t(58);
    for (int k = 0; k < 58; ++k) t.add_in_model(120.0, 5e5);
    EXPECT_NE(t.text().find("cannot be given: 58 cases, Wilks' one-sided bound needs at least 59"),
              std::string::npos);
    Tally none(3);
    none.no_root = 3;
    EXPECT_NE(none.text().find("no converged case inside the model"), std::string::npos);
}

}  // namespace
}  // namespace vaultmix::sweep
