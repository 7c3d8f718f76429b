// Value lists, the case-to-values mapping and the Monte Carlo draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "report/shortest_form.hpp"
#include "sweep/distributions.hpp"
#include "sweep/draw_limits.hpp"
#include "sweep/random.hpp"
#include "sweep/sampling.hpp"
#include "sweep/study.hpp"

namespace vaultmix::sweep {
namespace {

TEST(GridValues, ValueLists) {
    struct Case {
        const char* text;
        std::vector<double> values;
        bool log;
    };
    const Case cases[] = {
        {"1:2:3", {1.0, 1.5, 2.0}, false},
        {"0.1:0.7:3", {0.1, 0.1 + (0.7 - 0.1) * 0.5, 0.7}, false},  // the far end exactly as written
        {"5:5:1", {5.0}, false},
        {"-0:0:1", {-0.0}, false},
        {"3:1:3", {3.0, 2.0, 1.0}, false},
        {"1:100:3:log", {1.0, 10.0, 100.0}, true},
        {"-1:-1000:4:log", {-1.0, -10.0, -100.0, -1000.0}, true},
        {"7", {7.0}, false},
        {"1e5,2.5E-3,-4,+3", {1e5, 2.5e-3, -4.0, 3.0}, false},
        // A span or ratio beyond the doubles: every value finite, ends exact.
        {"-1e308:1e308:3", {-1e308, 0.0, 1e308}, false},
        {"1.7e308:-1.7e308:3", {1.7e308, 0.0, -1.7e308}, false},
        {"1e-300:1e300:3:log", {1e-300, 1.0, 1e300}, true},
        {"-1e300:-1e-300:3:log", {-1e300, -1.0, -1e-300}, true},
    };
    for (const Case& c : cases) {
        GridAxis axis;
        ASSERT_EQ(parse_grid_values(c.text, axis), "") << c.text;
        ASSERT_EQ(axis.size(), c.values.size()) << c.text;
        for (std::size_t k = 0; k < c.values.size(); ++k) {
            // Log spacing goes through pow: equal to a few units in the last place.
            if (c.log && k != 0 && k + 1 != c.values.size()) {
                EXPECT_NEAR(axis.value(k), c.values[k], 1e-12 * std::fabs(c.values[k])) << c.text;
            } else {
                EXPECT_EQ(axis.value(k), c.values[k]) << c.text << " value " << k;
            }
        }
        EXPECT_EQ(axis.logarithmic, c.log) << c.text;
    }
}

TEST(GridValues, ErrorsNameTheFault) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "not a number"},
        {"1,,2", "not a number: ''"},
        {"1:x:3", "TO is not a number: 'x'"},
        {"a:2:3", "FROM is not a number"},
        {"1:2:0", "N is not a count"},
        {"1:2:-3", "N is not a count"},
        {"1:2:2.5", "N is not a count"},
        {"1:2", "expected FROM:TO:N"},
        {"1:2:3:lin", "unknown spacing 'lin'"},
        {"0:10:3:log", "same sign"},
        {"-1:10:3:log", "same sign"},
        {"1:2:3:log:5", "expected FROM:TO:N"},
        {"1e400", "not a number"},
        {"nan", "not a number"},
        {"+-1", "not a number: '+-1'"},
        {"++1", "not a number: '++1'"},
        {"1:+-2:3", "TO is not a number"},
        {"1:2:1", "N is 1 but FROM and TO differ"},
    };
    for (const auto& [text, why] : cases) {
        GridAxis axis;
        const std::string error = parse_grid_values(text, axis);
        EXPECT_NE(error.find(why), std::string::npos) << text << " gave: " << error;
    }
}

TEST(Draws, FormsAndErrors) {
    Draw d;
    ASSERT_EQ(parse_draw("uniform:1:2", d), "");
    EXPECT_EQ(d.kind, Draw::Kind::uniform);
    ASSERT_EQ(parse_draw("normal:30:2.5", d), "");
    EXPECT_EQ(d.kind, Draw::Kind::normal);
    EXPECT_EQ(d.a, 30.0);
    EXPECT_EQ(d.b, 2.5);
    for (const char* bad : {"uniform:2:1", "normal:1:-1", "gauss:1:2", "uniform:1", "normal:1:x"}) {
        EXPECT_NE(parse_draw(bad, d), "") << bad;
    }
}

// Draws near the ends of the doubles stay finite and inside [A, B]; a
// normal distribution that could reach past them is refused.
TEST(Draws, FiniteAtTheEndsOfTheDoubles) {
    const struct {
        const char* text;
        const char* error;  // "" when accepted
    } cases[] = {
        {"uniform:-1.7e308:1.7e308", ""},
        {"uniform:-1.7976931348623157e308:1.7976931348623157e308", ""},
        {"uniform:1e308:1.7976931348623157e308", ""},
        {"normal:0:2e307", ""},
        {"normal:1e308:8e306", ""},
        {"normal:0:1.6e308", "could overflow"},
        {"normal:1.7e308:1e307", "could overflow"},
        {"normal:-1.7e308:3e306", "could overflow"},
    };
    for (const auto& c : cases) {
        Draw d;
        const std::string error = parse_draw(c.text, d);
        if (*c.error != '\0') {
            EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
            continue;
        }
        ASSERT_EQ(error, "") << c.text;
        Study s;
        s.samples = 4000;
        s.seed = 9;
        d.variable = 4;
        s.draws = {d};
        for (std::uint64_t i = 0; i < s.samples; ++i) {
            const double x = s.case_values(i).VPS;
            ASSERT_TRUE(std::isfinite(x)) << c.text << " case " << i;
            if (d.kind == Draw::Kind::uniform) {
                ASSERT_GE(x, d.a) << c.text << " case " << i;
                ASSERT_LE(x, d.b) << c.text << " case " << i;
            }
        }
    }
    // The largest normal draw is the radius at the smallest uniform draw.
    EXPECT_NEAR(LARGEST_NORMAL, std::sqrt(106.0 * std::log(2.0)), 1e-12);
}

TEST(Study, TwoVariablesFirstFastest) {
    Study s;
    s.base.VCONT = 50000.0;
    s.axes.resize(2);
    s.axes[0].variable = 4;  // VPS, a range
    ASSERT_EQ(parse_grid_values("1:3:3", s.axes[0]), "");
    s.axes[1].variable = 6;  // UPS, a list
    ASSERT_EQ(parse_grid_values("10,20", s.axes[1]), "");
    ASSERT_EQ(s.case_count(), 6u);
    const double want[6][2] = {{1, 10}, {2, 10}, {3, 10}, {1, 20}, {2, 20}, {3, 20}};
    for (std::uint64_t i = 0; i < 6; ++i) {
        const DeckValues d = s.case_values(i);
        EXPECT_EQ(d.VPS, want[i][0]) << i;
        EXPECT_EQ(d.UPS, want[i][1]) << i;
        EXPECT_EQ(d.VCONT, 50000.0) << "base values stay";
    }
}

TEST(Study, MonteCarloCasesDependOnSeedAndIndexOnly) {
    Study s;
    s.samples = 1000;
    s.seed = 42;
    s.draws = {{4, Draw::Kind::uniform, 10.0, 20.0}, {2, Draw::Kind::normal, 30.0, 5.0}};
    const DeckValues late_first = s.case_values(999);
    double sum = 0.0, sum2 = 0.0;
    for (std::uint64_t i = 0; i < 1000; ++i) {
        const DeckValues d = s.case_values(i);
        EXPECT_GE(d.VPS, 10.0);
        EXPECT_LT(d.VPS, 20.0);
        sum += d.TCONT;
        sum2 += d.TCONT * d.TCONT;
    }
    EXPECT_EQ(s.case_values(999).VPS, late_first.VPS);
    EXPECT_EQ(s.case_values(999).TCONT, late_first.TCONT);
    // Mean and spread of 1000 normal draws: within 4 standard errors.
    const double mean = sum / 1000.0, sd = std::sqrt(sum2 / 1000.0 - mean * mean);
    EXPECT_NEAR(mean, 30.0, 4 * 5.0 / std::sqrt(1000.0));
    EXPECT_NEAR(sd, 5.0, 0.5);
    Study other = s;
    other.seed = 43;
    EXPECT_NE(other.case_values(0).VPS, s.case_values(0).VPS);
}

TEST(Random, FirstCasesOfTwoSeedsArePinned) {
    // VPS=uniform:300:400 TCONT=normal:30:3, drawn apart from this code by
    // monte_carlo_cases.py (its own Mersenne twister, seed mix and
    // transforms; the test monte_carlo_table_current holds this table to
    // it). A change to the seed mix, the generator or a transform moves
    // every figure.
    struct Draws {
        std::uint64_t seed, index;
        double VPS, TCONT;
    };
    const Draws pinned[] = {
    {7, 0, 322.00461937604086, 30.401560151859194},
    {7, 1, 306.7567455954256, 30.461867743380385},
    {7, 2, 393.7299190264656, 28.0738319890398},
    {7, 3, 305.42842476815696, 33.69029936605203},
    {42, 0, 389.7722921369642, 31.39081993077908},
    {42, 1, 378.2206955089719, 26.893995747183578},
    {42, 2, 370.24526714704643, 38.113014832279035},
    {42, 3, 365.80449503400325, 26.899388512855023},
    };
    for (const Draws& c : pinned) {
        Study s;
        s.samples = 4;
        s.seed = c.seed;
        s.draws = {{4, Draw::Kind::uniform, 300.0, 400.0}, {2, Draw::Kind::normal, 30.0, 3.0}};
        const DeckValues d = s.case_values(c.index);
        EXPECT_EQ(d.VPS, c.VPS) << "seed " << c.seed << " case " << c.index;
        EXPECT_EQ(d.TCONT, c.TCONT) << "seed " << c.seed << " case " << c.index;
    }
}

TEST(Random, UniformDrawsAreWhole53BitFractions) {
    std::mt19937_64 g = case_generator(1, 0);
    std::set<double> seen;
    for (int k = 0; k < 10000; ++k) {
        const double u = uniform01(g);
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
        // 53 bits: u * 2^53 is a whole number.
        ASSERT_EQ(std::floor(u * 0x1.0p53), u * 0x1.0p53);
        seen.insert(u);
    }
    EXPECT_GT(seen.size(), 9990u);
}

TEST(Draws, DistributionFormsAndErrors) {
    const struct {
        const char* text;
        const char* error;  // "" when accepted
    } cases[] = {
        {"triangular:1:2:4", ""},
        {"triangular:1:1:4", ""},
        {"lognormal:3:1.5", ""},
        {"truncnormal:5:2:0:9", ""},
        {"truncnormal:0:1:30:31", ""},  // far in the tail, but drawable
        {"choice:1,2.5,-3", ""},
        {"choice:7", ""},
        {"triangular:1:5:4", "A <= MODE <= B"},
        {"triangular:2:2:2", "A < B"},
        {"triangular:-1e308:0:1e308", "B - A below"},
        {"lognormal:0:2", "MEDIAN > 0"},
        {"lognormal:1:1", "GSD > 1"},
        {"lognormal:1e300:1e10", "could overflow"},
        {"truncnormal:5:0:0:9", "SD > 0"},
        {"truncnormal:5:1:9:0", "A < B"},
        {"truncnormal:0:1:40:41", "too far out"},
        {"choice:1,,2", "not a number: ''"},
        {"choice:", "not a number: ''"},
        {"triangular:1:2", "expected uniform:A:B, normal:MEAN:SD, triangular:A:MODE:B"},
        {"truncnormal:1:2:3", "expected"},
        {"lognormal:1:x", "not a number: 'x'"},
        {"beta:1:2", "expected"},
    };
    for (const auto& c : cases) {
        Draw d;
        const std::string error = parse_draw(c.text, d);
        if (*c.error == '\0') {
            EXPECT_EQ(error, "") << c.text;
        } else {
            EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
        }
    }
    Draw d;
    ASSERT_EQ(parse_draw("triangular:1:2:4", d), "");
    EXPECT_EQ(d.kind, Draw::Kind::triangular);
    EXPECT_EQ(d.a, 1.0);
    EXPECT_EQ(d.c, 2.0);  // the mode
    EXPECT_EQ(d.b, 4.0);
}

// A distribution that can draw outside the variable's physical limits is
// refused with what to write instead; "can draw" is the generator's exact
// reach, so a normal whose farthest draw lands on a closed limit stays.
TEST(Draws, PhysicalLimits) {
    const double L = LARGEST_NORMAL;
    const struct {
        int variable;  // VCONT PCONT TCONT TREFK VPS VSPPS UPS
        std::string text;
        const char* error;  // "" when accepted
    } cases[] = {
        {4, "normal:1:0.1", ""},
        {4, "normal:1:0.2", "normal can draw -0.71"},
        {4, "normal:1:0.2", "write truncnormal:1:0.2:0:B"},
        {4, "normal:1:0.2", "or lognormal:MEDIAN:GSD"},
        {4, "normal:" + shortest_text(L) + ":1", ""},            // reaches 0 m3: a volume may be 0
        {1, "normal:" + shortest_text(L) + ":1", "a pressure at or below 0"},  // a pressure may not
        {1, "uniform:0:1e5", "keep its values above 0 Pa"},
        {4, "uniform:0:10", ""},
        {2, "uniform:-300:20", "a temperature at or below absolute zero; keep its values above -273.15 °C"},
        {2, "normal:20:40", "truncnormal:20:40:-273.15:B"},
        {3, "lognormal:300:1.2", ""},
        {5, "truncnormal:0.001:0.01:0:1", ""},  // strictly inside (0, 1)
        {4, "choice:1,-2,3", "choice can draw -2 m3, a negative volume"},
        {4, "triangular:-1:0:3", "keep its values at or above 0 m3"},
        {6, "normal:0:1e6", ""},  // an energy has no limit
    };
    for (const auto& c : cases) {
        Draw d;
        ASSERT_EQ(parse_draw(c.text, d), "") << c.text;
        const std::string error = range_error(d, deck_range(c.variable), VARIABLE_UNITS[c.variable]);
        if (*c.error == '\0') {
            EXPECT_EQ(error, "") << c.text;
        } else {
            EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
        }
    }
    // A humidity in %, both ends closed: a normal over both is cut at both.
    Draw d;
    ASSERT_EQ(parse_draw("normal:50:10", d), "");
    EXPECT_NE(range_error(d, quantity_range(Quantity::humidity), "%").find("truncnormal:50:10:0:100 (the normal cut at the limits)"),
              std::string::npos)
        << range_error(d, quantity_range(Quantity::humidity), "%");
    // A key read in kelvin: the limit shown in kelvin.
    ASSERT_EQ(parse_draw("uniform:-5:300", d), "");
    EXPECT_NE(range_error(d, quantity_range(Quantity::temperature), "K", 1.0, -273.15).find("above 0 K"),
              std::string::npos);
}

TEST(NormalQuantile, AgainstExactValues) {
    const std::pair<double, double> exact[] = {
        {0.5, 0.0},
        {0.975, 1.959963984540054},
        {0.8413447460685429, 1.0},  // Phi(1)
        {0.001, -3.090232306167813},
        {1e-10, -6.361340902404056},
        {1e-300, -37.0470962993612},
    };
    for (const auto& [p, z] : exact) {
        EXPECT_NEAR(normal_quantile(p), z, 2e-15 * std::max(1.0, std::fabs(z))) << p;
    }
    // Symmetric where 1 - p is exact: the centre and both tails.
    for (const double p : {0x1p-20, 0.0078125, 0.25, 0.4375}) {
        EXPECT_EQ(normal_quantile(p), -normal_quantile(1.0 - p)) << p;
    }
    EXPECT_EQ(normal_quantile(0.0), -INFINITY);
    EXPECT_EQ(normal_quantile(1.0), INFINITY);
    for (const double z : {-8.0, -2.5, 0.3, 4.0}) EXPECT_NEAR(normal_quantile(normal_cdf(z)), z, 1e-13) << z;
}

TEST(LatinHypercube, StrataArePermutations) {
    for (const std::uint64_t n : {1ull, 2ull, 3ull, 1000ull, 1024ull, 1025ull}) {
        for (const std::uint64_t draw : {0ull, 5ull}) {
            std::vector<bool> hit(n);
            std::uint64_t fixed = 0;
            for (std::uint64_t i = 0; i < n; ++i) {
                const std::uint64_t s = lhs_stratum(77, draw, n, i);
                ASSERT_LT(s, n) << "n " << n << " case " << i;
                ASSERT_FALSE(hit[s]) << "n " << n << ": stratum " << s << " taken twice";
                hit[s] = true;
                fixed += s == i;
            }
            if (n >= 1000) EXPECT_LT(fixed, 10u) << "n " << n << ": not shuffled";
        }
    }
    // Another draw or seed shuffles otherwise.
    int same_draw = 0, same_seed = 0;
    for (std::uint64_t i = 0; i < 1000; ++i) {
        same_draw += lhs_stratum(77, 0, 1000, i) == lhs_stratum(77, 1, 1000, i);
        same_seed += lhs_stratum(77, 0, 1000, i) == lhs_stratum(78, 0, 1000, i);
    }
    EXPECT_LT(same_draw, 10);
    EXPECT_LT(same_seed, 10);
    // Near the top of the counts: the walk still lands inside.
    const std::uint64_t big = 0xFFFFFFFFFFFFFFFFull;
    EXPECT_LT(lhs_stratum(1, 0, big, big - 1), big);
}

// Each variable's N strata of equal probability are taken once each; a
// case's values are the same whatever cases are computed before it.
TEST(LatinHypercube, OneCaseInEachStratum) {
    Study s;
    s.samples = 997;
    s.seed = 3;
    s.sampling = Sampling::latin_hypercube;
    s.draws.resize(4);
    ASSERT_EQ(parse_draw("uniform:10:20", s.draws[0]), "");
    ASSERT_EQ(parse_draw("normal:30:2", s.draws[1]), "");
    ASSERT_EQ(parse_draw("truncnormal:0:1:10:12", s.draws[2]), "");
    ASSERT_EQ(parse_draw("choice:1,2,3", s.draws[3]), "");
    const std::uint64_t n = s.samples;
    std::vector<std::vector<int>> hits(3, std::vector<int>(n));
    int choices[3] = {};
    std::vector<double> first(n);
    for (std::uint64_t i = n; i-- > 0;) {  // backwards, as a late part would
        double v[4];
        s.varied_values(i, v);
        first[i] = v[1];
        const double p[3] = {(v[0] - 10.0) / 10.0, normal_cdf((v[1] - 30.0) / 2.0),
                             1.0 - normal_cdf(-(v[2] - 0.0)) / normal_cdf(-10.0)};
        ASSERT_GT(v[2], 10.0);
        ASSERT_LT(v[2], 12.0);
        for (int k = 0; k < 3; ++k) ++hits[k][std::min<std::uint64_t>(n - 1, static_cast<std::uint64_t>(p[k] * n))];
        ++choices[static_cast<int>(v[3]) - 1];
    }
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(std::count(hits[k].begin(), hits[k].end(), 1), static_cast<long>(n)) << "draw " << k;
    }
    EXPECT_EQ(choices[0] + choices[1] + choices[2], 997);
    for (const int c : choices) EXPECT_TRUE(c == 332 || c == 333) << c;
    for (std::uint64_t i = 0; i < n; ++i) {
        double v[4];
        s.varied_values(i, v);
        ASSERT_EQ(v[1], first[i]) << i;
    }
}

TEST(LatinHypercube, TagTellsItFromRandom) {
    Study s;
    s.samples = 50;
    s.seed = 1;
    s.draws.resize(2);
    s.draws[0].variable = 4;
    s.draws[1].variable = 2;
    ASSERT_EQ(parse_draw("uniform:1:2", s.draws[0]), "");
    ASSERT_EQ(parse_draw("lognormal:20:1.1", s.draws[1]), "");
    const std::string random = study_tag(s);
    s.sampling = Sampling::latin_hypercube;
    const std::string lhs = study_tag(s);
    EXPECT_EQ(random.rfind("mc:VPS:TCONT:", 0), 0u) << random;
    EXPECT_EQ(lhs.rfind("mc:lhs:VPS:TCONT:", 0), 0u) << lhs;
    EXPECT_NE(random.substr(random.size() - 16), lhs.substr(lhs.size() - 16));
    for (const auto& [tag, sampling] : {std::pair{random, Sampling::random}, std::pair{lhs, Sampling::latin_hypercube}}) {
        Study back;
        ASSERT_TRUE(study_from_tag(tag, back)) << tag;
        EXPECT_EQ(back.sampling, sampling) << tag;
        ASSERT_EQ(back.draws.size(), 2u) << tag;
        EXPECT_EQ(back.draws[1].variable, 2) << tag;
    }
    // The distribution is part of the study: another one, another tag.
    Study other = s;
    ASSERT_EQ(parse_draw("lognormal:20:1.2", other.draws[1]), "");
    EXPECT_NE(study_tag(other), lhs);
}

TEST(LatinHypercube, RandomStudiesKeepTheirTags) {
    // FNV-1a over the base deck, samples, seed and each draw's (variable * 2
    // + normal, A, B), worked out apart from this code: the tag of a study
    // sampled at random as it always was.
    Study s;
    s.base = {50000.0, 1.01e5, 30.0, 273.15, 300.0, 1.3e-3, 1.25e6};
    s.samples = 50;
    s.seed = 1;
    s.draws.resize(2);
    s.draws[0].variable = 4;
    s.draws[1].variable = 2;
    ASSERT_EQ(parse_draw("uniform:1:2", s.draws[0]), "");
    ASSERT_EQ(parse_draw("normal:30:3", s.draws[1]), "");
    EXPECT_EQ(study_tag(s), "mc:VPS:TCONT:463f3cc52460e718");
}

}  // namespace
}  // namespace vaultmix::sweep
