// Value lists, the case-to-values mapping and the Monte Carlo draws.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "sweep/random.hpp"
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

}  // namespace
}  // namespace vaultmix::sweep
