// Wilks' order statistic and the Monte Carlo summary.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

#include "sweep/spearman.hpp"
#include "sweep/statistics.hpp"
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
Tally monte_carlo_tally(std::uint64_t cases) { return Tally(SummaryShape{cases, true, {4}}); }

Tally tally_of_93(std::uint64_t no_root, std::uint64_t not_converged, std::uint64_t converged_outside) {
    Tally t = monte_carlo_tally(93 + no_root + not_converged + converged_outside);
    for (int k = 0; k < 93; ++k) {
        t.add_in_model(100.0 + (k * 37) % 93, 1e6 + 1000.0 * ((k * 37) % 93));
    }
    t.no_root.count = no_root;
    t.not_converged.count = not_converged;
    t.converged_outside.count = converged_outside;
    return t;
}

TEST(Summary, BoundRanksEveryCaseWithoutAFinalPressureAboveTheRest) {
    struct Case {
        std::uint64_t no_root, not_converged, converged_outside;
        const char* line;
    };
    // wilks_rank: 93 -> 2, 95 -> 2, 124 -> 3, 153 -> 4.
    const Case cases[] = {
        {0, 0, 0, "95/95 upper bound of PTFIN 1.0910 MPa (the 2nd largest of 93 cases, Wilks)\n"},
        {1, 0, 0, "95/95 upper bound of PTFIN 1.0920 MPa (the 2nd largest of 94 cases, Wilks; the 1 without"},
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
        EXPECT_NE(s.find("PTFIN over the 93 converged cases inside the model: min 1.0000 median 1.0460 max 1.0920 MPa"),
                  std::string::npos) << s;
        EXPECT_NE(s.find("TFIN over the 93 converged cases inside the model: min 100.00 median 146.00 max 192.00 °C"),
                  std::string::npos) << s;
    }
}

// A Latin hypercube's cases are not independent draws: the same figures
// give every line but the Wilks bound, which says why it is missing.
TEST(Summary, LatinHypercubeGivesNoWilksBound) {
    SummaryShape shape{93, true, {4}};
    shape.latin_hypercube = true;
    Tally t(shape);
    for (int k = 0; k < 93; ++k) t.add_in_model(100.0 + (k * 37) % 93, 1e6 + 1000.0 * ((k * 37) % 93));
    const std::string s = t.text();
    EXPECT_NE(s.find("95/95 upper bound of PTFIN is not given: Wilks' order statistics hold for independent draws"),
              std::string::npos) << s;
    EXPECT_NE(s.find("PTFIN over the 93 converged cases inside the model: min 1.0000 median 1.0460 max 1.0920 MPa"),
              std::string::npos) << s;
    EXPECT_FALSE(t.marks().has_bound);
    EXPECT_TRUE(t.marks().has_median);
}

TEST(Summary, MedianOfEveryCountWithTheKeptHalf) {
    // Fewer in-model cases than run (the rest no_root), values fed in
    // descending order so that the kept half is replaced all along.
    for (std::uint64_t n : {1u, 2u, 3u, 10u, 11u, 59u, 60u}) {
        Tally t = monte_carlo_tally(n + 7);
        t.no_root.count = 7;
        for (std::uint64_t k = n; k-- > 0;) {
            t.add_in_model(static_cast<double>(k), 1e6 * static_cast<double>(k));
        }
        const double want = (n % 2 == 1) ? static_cast<double>(n / 2) : (n / 2 - 1 + n / 2) / 2.0;
        char buf[64];
        std::snprintf(buf, sizeof buf, "median %.2f max", want);
        const std::string s = t.text();
        EXPECT_NE(s.find(std::string("PTFIN over the ") + std::to_string(n)), std::string::npos) << s;
        EXPECT_NE(s.find(buf), std::string::npos) << n << ": " << s;  // TFIN's, in °C
    }
}

TEST(Summary, TooFewCasesForABound) {
    Tally t = monte_carlo_tally(58);
    for (int k = 0; k < 58; ++k) t.add_in_model(120.0, 5e5);
    EXPECT_NE(t.text().find("cannot be given: 58 cases, Wilks' one-sided bound needs at least 59"),
              std::string::npos);
    Tally none = monte_carlo_tally(3);
    none.no_root.count = 3;
    EXPECT_NE(none.text().find("no converged case inside the model"), std::string::npos);
}

DeckValues values(double VPS, double TCONT, double VCONT = 50000.0) {
    DeckValues d{VCONT, 101000.0, TCONT, 273.15, VPS, 1.3e-3, 1.25e6};
    return d;
}

// Every study names where its cases failed; a grid gives no bound and no
// ranking; shares come in any order.
TEST(Summary, GridNamesWhereCasesFailed) {
    const SummaryShape shape{6, false, {4, 2}};
    Share first, second;
    first.add(shape, 0, values(100, 10), SearchEnd::not_converged, true, {100.0, 2e5});
    first.add(shape, 1, values(2300, 10), SearchEnd::no_root, true, {0.0, 0.0});
    first.add(shape, 2, values(2500, 50), SearchEnd::no_root, true, {0.0, 0.0});
    second.add(shape, 3, values(300, 30), SearchEnd::converged, true, {150.0, 0.5e6});
    second.add(shape, 4, values(400, 30), SearchEnd::converged, false, {170.0, 0.9e6});
    second.add(shape, 5, values(500, 30), SearchEnd::converged, true, {160.0, 0.6e6});
    const std::string want =
        "vaultmix-sweep: 6 cases: 3 converged (1 of them outside the model), 2 no_root, 1 not_converged\n"
        "vaultmix-sweep: no_root: 2 cases, VPS 2300.0 to 2500.0 m3, TCONT 10.00 to 50.00 °C\n"
        "vaultmix-sweep: not_converged: 1 case, VPS 100.00 m3, TCONT 10.00 °C\n"
        "vaultmix-sweep: converged outside the model: 1 case, VPS 400.00 m3, TCONT 30.00 °C\n"
        "vaultmix-sweep: TFIN over the 2 converged cases inside the model: min 150.00 max 160.00 °C\n"
        "vaultmix-sweep: PTFIN over the 2 converged cases inside the model: min 0.50000 max 0.60000 MPa\n";
    Tally in_order(shape), reversed(shape);
    in_order.add(first);
    in_order.add(second);
    reversed.add(second);
    reversed.add(first);
    EXPECT_EQ(in_order.text(), want);
    EXPECT_EQ(reversed.text(), want);
}

// A case file's study names its keys with their units (a unit with a blank
// in it whole, temperatures as the deck's, a fraction bare), counts its
// refused cases and names the first refused by index, whatever the order
// its shares come in.
TEST(Summary, CaseFileKeysAndRefusedCases) {
    const SummaryShape shape{5, false, {0, 1, 2}};
    const KeyColumns keys{{"air.cp", "containment.temperature", "release.primary.quality"}, {"J/(kg K)", "degC", "1"}};
    const auto v = [](double cp, double T, double x) { return std::vector<double>{cp, T, x}; };
    Share first, second;
    first.add(shape, 0, v(1005, 30, 0.5), SearchEnd::converged, true, {150.0, 5e5}, false);
    first.add_refused(3, v(1000, 20, 1.5), "release.primary.quality: expected a vapour quality from 0 to 1");
    second.add_refused(1, v(1010, 25, 2.0), "release.primary.quality: second");
    second.add(shape, 2, v(1005, 30, 0.5), SearchEnd::no_root, false, {0.0, 0.0}, false);
    second.add(shape, 4, v(1005, 40, 0.5), SearchEnd::converged, true, {160.0, 6e5}, false);
    const std::string want =
        "vaultmix-sweep: 5 cases: 2 converged (0 of them outside the model), 1 no_root, 0 not_converged, 2 refused\n"
        "vaultmix-sweep: no_root: 1 case, air.cp 1005.0 J/(kg K), containment.temperature 30.00 °C, "
        "release.primary.quality 0.50000\n"
        "vaultmix-sweep: refused: 2 cases, air.cp 1000.0 to 1010.0 J/(kg K), containment.temperature 20.00 to "
        "25.00 °C, release.primary.quality 1.5000 to 2.0000\n"
        "vaultmix-sweep: case 1, the first refused: release.primary.quality: second\n"
        "vaultmix-sweep: TFIN over the 2 converged cases inside the model: min 150.00 max 160.00 °C\n"
        "vaultmix-sweep: PTFIN over the 2 converged cases inside the model: min 0.50000 max 0.60000 MPa\n";
    Tally in_order(shape, keys), reversed(shape, keys);
    in_order.add(first);
    in_order.add(second);
    reversed.add(second);
    reversed.add(first);
    EXPECT_EQ(in_order.text(), want);
    EXPECT_EQ(reversed.text(), want);
}

// Drawn values ranked by the size of their correlation with PTFIN, over the
// converged cases inside the model; a constant value has none.
TEST(Summary, RanksDrawnValuesBySpearman) {
    const SummaryShape shape{5, true, {4, 2, 0}};
    const double rows[4][4] = {{1, 4, 7, 10}, {2, 3, 7, 20}, {3, 1, 7, 30}, {4, 2, 7, 40}};
    Share a, b;
    for (int i = 0; i < 4; ++i) {
        (i < 2 ? a : b).add(shape, i, values(rows[i][0], rows[i][1], rows[i][2]), SearchEnd::converged, true,
                            {120.0, rows[i][3]});
    }
    b.add(shape, 4, values(9, 9, 7), SearchEnd::no_root, true, {0, 0});
    const std::string line =
        "vaultmix-sweep: influence on PTFIN, Spearman's rank correlation over the 4 converged cases inside the "
        "model: VPS +1.0000, TCONT -0.8000, VCONT none (constant)\n";
    for (const bool swap : {false, true}) {
        Tally t(shape);
        t.add(swap ? b : a);
        t.add(swap ? a : b);
        const std::string s = t.text();
        EXPECT_NE(s.find(line), std::string::npos) << s;
    }
}

// A study beyond MAX_RANKED_CASES ranks every s-th case, chosen by index so
// that its parts choose alike.
TEST(Summary, RankingSampleIsBoundedByIndex) {
    const std::pair<SummaryShape, std::uint64_t> strides[] = {
        {{MAX_RANKED_CASES, true, {4}}, 1},
        {{MAX_RANKED_CASES + 1, true, {4}}, 2},
        {{MAX_SUMMARY_CASES, true, {4}}, 100},
        {{10, false, {4}}, 0},
    };
    for (const auto& [shape, stride] : strides) EXPECT_EQ(shape.ranking_stride(), stride) << shape.cases;
    const SummaryShape big{2 * MAX_RANKED_CASES + 1, true, {4}};
    Share s;
    for (std::uint64_t i = 0; i < 7; ++i) s.add(big, i, values(i, 30), SearchEnd::converged, true, {120.0, 1e5 * i});
    EXPECT_EQ(s.ranked_case, (std::vector<std::uint64_t>{0, 3, 6}));
    EXPECT_EQ(s.ranked, (std::vector<double>{0, 120, 0, 3, 120, 3e5, 6, 120, 6e5}));
    Tally t(big);
    t.add(s);
    EXPECT_NE(t.text().find("over the 3 converged cases inside the model among every 3rd case: VPS +1.0000"),
              std::string::npos) << t.text();
}

// Wilks' orders for each side and the sample sizes that reach them (the
// published 95/95 sizes: one-sided 59 for the 1st order, 93 for the 2nd,
// 124 for the 3rd; two-sided 93 for the 1st, 153 for the 2nd; one-sided
// 99/95 299, 95/99 90).
TEST(Wilks, OrdersAndSampleSizesForEverySide) {
    constexpr BoundSide up = BoundSide::upper, low = BoundSide::lower, two = BoundSide::two_sided;
    const struct {
        std::uint64_t n;
        double P, C;
        BoundSide side;
        std::uint64_t order;
    } cases[] = {
        {58, 0.95, 0.95, up, 0},   {59, 0.95, 0.95, up, 1},   {92, 0.95, 0.95, low, 1}, {93, 0.95, 0.95, low, 2},
        {124, 0.95, 0.95, up, 3},  {92, 0.95, 0.95, two, 0},  {93, 0.95, 0.95, two, 1}, {152, 0.95, 0.95, two, 1},
        {153, 0.95, 0.95, two, 2}, {298, 0.99, 0.95, up, 0},  {299, 0.99, 0.95, up, 1}, {89, 0.95, 0.99, low, 0},
        {90, 0.95, 0.99, low, 1},  {100, 0.95, 0.95, up, 2},  {100, 0.95, 0.95, two, 1},
    };
    for (const auto& c : cases) {
        const BoundSettings b{c.P, c.C, c.side};
        EXPECT_EQ(wilks_order(c.n, b), c.order) << c.n << " " << c.P << "/" << c.C << " " << bound_side_name(c.side);
        // The fewest cases for this order: the order is reached there, not one case before.
        if (c.order == 0) continue;
        const std::uint64_t needs = wilks_cases(c.order, b);
        EXPECT_LE(needs, c.n);
        EXPECT_EQ(wilks_order(needs, b), c.order);
        EXPECT_LT(wilks_order(needs - 1, b), c.order);
    }
    EXPECT_EQ(wilks_cases(1, {0.95, 0.95, up}), 59u);
    EXPECT_EQ(wilks_cases(2, {0.95, 0.95, up}), 93u);
    EXPECT_EQ(wilks_cases(1, {0.95, 0.95, two}), 93u);
    EXPECT_EQ(wilks_cases(1, {0.99, 0.95, low}), 299u);
}

// numpy.percentile's default (type 7) and the sample standard deviation.
TEST(Statistics, SpreadOfSmallSets) {
    std::vector<double> four = {4, 1, 3, 2};
    const Spread s = spread_of(four);
    EXPECT_EQ(s.count, 4u);
    EXPECT_DOUBLE_EQ(s.mean, 2.5);
    EXPECT_DOUBLE_EQ(s.sd, std::sqrt(5.0 / 3.0));
    EXPECT_DOUBLE_EQ(s.p5, 1.15);
    EXPECT_DOUBLE_EQ(s.p50, 2.5);
    EXPECT_DOUBLE_EQ(s.p95, 3.85);
    EXPECT_EQ(s.min, 1.0);
    EXPECT_EQ(s.max, 4.0);
    std::vector<double> one = {7};
    const Spread single = spread_of(one);
    EXPECT_EQ(single.p5, 7.0);
    EXPECT_EQ(single.p95, 7.0);
    EXPECT_TRUE(std::isnan(single.sd));
    std::vector<double> none;
    EXPECT_EQ(spread_of(none).count, 0u);
    // A constant sample: its own value, no spread, whatever the rounded sum.
    std::vector<double> same(50, 0.52067000000000001);
    const Spread constant = spread_of(same);
    EXPECT_EQ(constant.mean, same[0]);
    EXPECT_EQ(constant.sd, 0.0);
    EXPECT_TRUE(std::isnan(pearson(std::vector<double>(50, 1.0), same)));
}

// Values of very different sizes, fed in two orders: every figure is the
// same bit for bit (a sum in arrival order would differ in its last bits).
TEST(Summary, FiguresDoNotDependOnTheArrivalOrder) {
    std::mt19937_64 random(7);
    std::vector<Outputs> cases;
    for (int k = 0; k < 2000; ++k) {
        const double x = std::ldexp(1.0 + static_cast<double>(random() % 1000) / 1000.0, static_cast<int>(random() % 40));
        cases.push_back({x, 1e5 + x, x / 3.0, 1e5 + x / 7.0});
    }
    const SummaryShape shape{2000, true, {}};
    Tally forward(shape), backward(shape);
    for (const Outputs& c : cases) forward.add_in_model(c);
    std::shuffle(cases.begin(), cases.end(), random);
    for (const Outputs& c : cases) backward.add_in_model(c);
    EXPECT_EQ(forward.text(), backward.text());
    for (int o = 0; o < OUTPUT_COUNT; ++o) {
        const Spread& a = forward.figures().spread[o];
        const Spread& b = backward.figures().spread[o];
        for (const auto& [x, y] : {std::pair{a.mean, b.mean}, {a.sd, b.sd}, {a.p5, b.p5}, {a.p95, b.p95}}) {
            EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0) << o;
        }
        EXPECT_EQ(std::memcmp(&forward.figures().bound[o][1], &backward.figures().bound[o][1], sizeof(double)), 0);
    }
}

// 100 converged values 1..100 MPa: each side's bound, with and without
// cases that have no final pressure (they count beyond the bound).
TEST(Summary, BoundOfEachSide) {
    const struct {
        BoundSide side;
        std::uint64_t no_root;
        double low, high;  // MPa; 0: open
        const char* line;
    } cases[] = {
        {BoundSide::upper, 0, 0, 99, "95/95 upper bound of PTFIN 99.000 MPa (the 2nd largest of 100 cases, Wilks)\n"},
        {BoundSide::lower, 0, 2, 0, "95/95 lower bound of PTFIN 2.0000 MPa (the 2nd smallest of 100 cases, Wilks)\n"},
        {BoundSide::two_sided, 0, 1, 100,
         "95/95 two-sided bounds of PTFIN 1.0000 to 100.00 MPa (the 1st smallest and largest of 100 cases, Wilks)\n"},
        {BoundSide::lower, 1, 1, 0, "95/95 lower bound of PTFIN 1.0000 MPa (the 2nd smallest of 101 cases, Wilks; "
                                    "the 1 without a final pressure inside the model counted below every converged "
                                    "value)\n"},
        {BoundSide::two_sided, 1, 0, 0, "95/95 two-sided bounds of PTFIN cannot be given: they are the 1st smallest "
                                        "and largest of 101 cases, and 1 of them"},
    };
    for (const auto& c : cases) {
        Tally t(SummaryShape{100 + c.no_root, true, {4}}, {}, BoundSettings{0.95, 0.95, c.side});
        for (int k = 100; k >= 1; --k) t.add_in_model(50.0, 1e6 * k);
        t.no_root.count = c.no_root;
        const std::string s = t.text();
        EXPECT_NE(s.find(c.line), std::string::npos) << s;
        const auto& b = t.figures().bound[1];
        EXPECT_EQ(c.low == 0 ? std::isnan(b[0]) : b[0] == 1e6 * c.low, true) << s;
        EXPECT_EQ(c.high == 0 ? std::isnan(b[1]) : b[1] == 1e6 * c.high, true) << s;
    }
    Tally few(SummaryShape{92, true, {4}}, {}, BoundSettings{0.95, 0.95, BoundSide::two_sided});
    for (int k = 0; k < 92; ++k) few.add_in_model(50.0, 1e6);
    EXPECT_NE(few.text().find("cannot be given: 92 cases, Wilks' two-sided bound needs at least 93"),
              std::string::npos);
}

// Rank regression: one input's PRCC and SRRC are its Spearman, R^2 its
// square; a constant input takes no part and leaves the others' figures.
TEST(Correlations, RankRegressionDegenerateCases) {
    const std::vector<double> x = {3, 1, 4, 1.5, 5, 9, 2, 6}, y = {2, 7, 1, 8, 2.5, 8.5, 2.8, 1.8};
    const double rho = spearman(x, y);
    const std::vector<double> rx = average_ranks(x), ry = average_ranks(y);
    std::vector<double> rows, with_constant;
    for (std::size_t k = 0; k < x.size(); ++k) {
        rows.insert(rows.end(), {rx[k], ry[k]});
        with_constant.insert(with_constant.end(), {rx[k], 4.5, ry[k]});
    }
    const std::size_t input[] = {0}, inputs[] = {0, 1};
    const RankRegression one = rank_regression(rows, 2, input, 1);
    EXPECT_NEAR(one.prcc[0], rho, 1e-14);
    EXPECT_NEAR(one.srrc[0], rho, 1e-14);
    EXPECT_NEAR(one.r2, rho * rho, 1e-14);
    const RankRegression two = rank_regression(with_constant, 3, inputs, 2);
    EXPECT_NEAR(two.prcc[0], rho, 1e-14);
    EXPECT_TRUE(std::isnan(two.prcc[1]));
    EXPECT_TRUE(std::isnan(two.srrc[1]));
    // Two inputs that are one: the system is singular, no figure.
    std::vector<double> twins;
    for (std::size_t k = 0; k < x.size(); ++k) twins.insert(twins.end(), {rx[k], rx[k], ry[k]});
    const RankRegression same = rank_regression(twins, 3, inputs, 2);
    EXPECT_TRUE(std::isnan(same.prcc[0]) && std::isnan(same.r2));
    // An output its one input explains wholly (the commonest study: a
    // monotone response): PRCC and SRRC +1 or -1, R^2 1.
    std::vector<double> monotone;
    for (std::size_t k = 0; k < x.size(); ++k) monotone.insert(monotone.end(), {rx[k], 9.0 - rx[k]});
    const RankRegression falling = rank_regression(monotone, 2, input, 1);
    EXPECT_EQ(falling.prcc[0], -1.0);
    EXPECT_NEAR(falling.srrc[0], -1.0, 1e-15);
    EXPECT_NEAR(falling.r2, 1.0, 1e-15);
}

// What the picture marks: the median, the bound with its label and the
// input of the largest |Spearman| with PTFIN.
TEST(Summary, MarksForThePicture) {
    const SummaryShape shape{100, true, {4, 2}};
    Share share;
    for (std::uint64_t i = 0; i < 100; ++i) {
        const double k = static_cast<double>(i);
        share.add(shape, i, values(k, 30.0 + static_cast<double>((i * 37) % 100)), SearchEnd::converged, true,
                  {120.0, 1e6 + 1e3 * (99.0 - k)});
    }
    Tally t(shape);
    t.add(share);
    t.text();
    const SummaryMarks m = t.marks();
    EXPECT_TRUE(m.has_median);
    EXPECT_EQ(m.PTFIN_median, 1e6 + 1e3 * 49.5);
    EXPECT_TRUE(m.has_bound);
    EXPECT_EQ(m.PTFIN_bound, 1e6 + 1e3 * 98.0);
    EXPECT_EQ(m.bound_label, "95 %/95 % upper bound (2nd largest of 100)");
    EXPECT_EQ(m.driver, 0);  // VPS, falling with PTFIN
    Tally grid(SummaryShape{3, false, {4}});
    grid.add_in_model(120.0, 1e6);
    grid.text();
    EXPECT_FALSE(grid.marks().has_median);
    EXPECT_EQ(grid.marks().driver, -1);
}

}  // namespace
}  // namespace vaultmix::sweep
