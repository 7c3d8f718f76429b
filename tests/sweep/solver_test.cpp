// The root search on functions of our own: where it lands, how many roots
// it sees, and how it ends when the target is out of reach.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sweep/solver.hpp"

namespace vaultmix::sweep {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

struct Case {
    const char* name;
    std::function<double(double)> f;
    RootQuery query;
    RootEnd end;
    double root;  // expected x (found) within `tolerance`
    double tolerance;
    int roots;    // sign changes seen
    int evaluations = 120;  // fewer than this
};

RootQuery from(double start, double low = 0.0, double high = INF) {
    RootQuery q;
    q.start = start;
    q.low_limit = low;
    q.high_limit = high;
    return q;
}

RootQuery within(double start, double a, double b, double low = -INF) {
    RootQuery q = from(start, low);
    q.bracketed = true;
    q.low = a;
    q.high = b;
    return q;
}

void expect_search(const Case& c) {
    const RootResult r = find_root(c.f, c.query);
    EXPECT_EQ(r.end, c.end) << c.name;
    EXPECT_EQ(r.roots, c.roots) << c.name;
    EXPECT_LT(r.evaluations, c.evaluations) << c.name;
    if (c.end == RootEnd::found) {
        EXPECT_NEAR(r.x, c.root, c.tolerance) << c.name;
        EXPECT_EQ(r.fx, c.f(r.x)) << c.name;
    }
}

TEST(RootSearch, LandsOnTheRootNearestTheStart) {
    const auto cubic = [](double x) { return (x - 2.0) * (x - 5.0) * (x - 9.0); };
    const Case cases[] = {
        {"line, root above", [](double x) { return x - 3.0; }, from(1.0), RootEnd::found, 3.0, 3e-12, 1},
        {"steep, far root", [](double x) { return x * x * x - 1e12; }, from(1.0), RootEnd::found, 1e4, 1e-8, 1},
        {"decreasing, root below", [](double x) { return 1.0 / x - 4.0; }, from(50.0), RootEnd::found, 0.25,
         0.25e-12, 1},
        {"unbounded, negative root", [](double x) { return x + 5e6; }, from(1.25e6, -INF), RootEnd::found, -5e6,
         5e-6, 1},
        {"lower limit at absolute zero", [](double x) { return x - (-200.0); }, from(30.0, -273.15),
         RootEnd::found, -200.0, 2e-10, 1},
        {"start on the root", [](double x) { return x - 1.0; }, from(1.0), RootEnd::found, 1.0, 0.0, 1},
        // Three roots in the bracket: the nearest of 2, 5, 9 to each start.
        {"three roots, start near 5", cubic, within(4.6, 1.0, 10.0), RootEnd::found, 5.0, 5e-12, 3},
        {"three roots, start near 9", cubic, within(8.0, 1.0, 10.0), RootEnd::found, 9.0, 9e-12, 3},
        {"three roots, start below", cubic, within(0.5, 1.0, 10.0), RootEnd::found, 2.0, 2e-12, 3},
        {"three roots, expanding from 4.6", cubic, from(4.6), RootEnd::found, 5.0, 5e-12, 1},
        // A step, not a root: the bracket closes on it all the same.
        {"jump across zero", [](double x) { return x < 2.0 ? -1.0 : 1.0; }, from(1.0), RootEnd::found, 2.0,
         4e-12, 1},
        // A plateau of zeros counts as one root.
        {"plateau of zeros", [](double x) { return x < 2.0 ? x - 2.0 : x > 4.0 ? x - 4.0 : 0.0; },
         within(1.0, 0.0, 8.0), RootEnd::found, 2.0, 0.5, 1},
        {"never zero", [](double x) { return 1.0 / x + 1.0; }, from(3.0), RootEnd::not_reached, NaN, 0.0, 0},
        {"zero beyond where f is defined", [](double x) { return x > 7.0 ? NaN : x - 10.0; }, from(3.0),
         RootEnd::not_reached, NaN, 0.0, 0},
        // A root just inside the edge of where f is defined: found at the edge.
        {"root at the edge", [](double x) { return x > 7.0 ? NaN : x - 6.9999999; }, from(3.0), RootEnd::found,
         6.9999999, 1e-10, 1},
        {"undefined inside the bracket", [](double x) { return x > 4.0 && x < 4.5 ? NaN : x - 4.2; },
         within(1.0, 4.0, 4.5), RootEnd::not_reached, NaN, 0.0, 0},
    };
    for (const Case& c : cases) expect_search(c);
}

// Brackets as wide as doubles go: the difference or the ratio of their ends
// overflows, or no point of a linear scan falls where f is defined (from 1e4
// to 1e300 for `volume`, like the model's free volume). Each edge of where f
// is defined takes some 50 evaluations to refine: fewer than 200 in all.
TEST(RootSearch, WideBracketsAreSearchedToo) {
    const auto volume = [](double x) { return x < 1e4 || x > 1e300 ? NaN : 62398.36 / x - 1.0; };
    const Case cases[] = {
        {"from the limit", volume, within(5e4, 0.0, 1.7e308, 0.0), RootEnd::found, 62398.36, 1e-7, 1, 200},
        {"width overflows", volume, within(5e4, -1e308, 1e308, 0.0), RootEnd::found, 62398.36, 1e-7, 1, 200},
        {"ratio overflows", volume, within(5e4, 1e-300, 1.7e308, 0.0), RootEnd::found, 62398.36, 1e-7, 1, 200},
        {"across zero, no limit", [](double x) { return std::fabs(x) > 1e300 ? NaN : x + 5e6; },
         within(1e6, -1e308, 1e308), RootEnd::found, -5e6, 5e-6, 1, 200},
        {"root on the negative side",
         [](double x) { return std::fabs(x) < 1e-3 || std::fabs(x) > 1e300 ? NaN : x + 7.5; },
         within(1.0, -1e308, 1e308), RootEnd::found, -7.5, 7.5e-12, 1, 200},
        // Between two steps of the logarithm: found from the start.
        {"defined in a narrow window", [](double x) { return x < 1e4 || x > 5e6 ? NaN : x - 1.3e6; },
         within(1.6e6, -1e308, 1e308), RootEnd::found, 1.3e6, 1.3e-6, 1, 200},
        {"never zero", [](double x) { return 1.0 / x + 1.0; }, within(3.0, 0.0, 1e308, 0.0), RootEnd::not_reached,
         NaN, 0.0, 0},
    };
    for (const Case& c : cases) expect_search(c);
}

// The final bracket is within 1e-12 relative, or its ends are adjacent.
TEST(RootSearch, StopsAtTheToleranceOrAdjacentDoubles) {
    const auto f = [](double x) { return std::exp(x) - 7.0; };
    RootResult r;
    solve_bracket(f, 0.0, f(0.0), 10.0, f(10.0), r);
    ASSERT_EQ(r.end, RootEnd::found);
    EXPECT_NEAR(r.x, std::log(7.0), 1e-12 * std::log(7.0));
    EXPECT_LT(r.evaluations, 20) << "Brent's steps, not bisection alone";

    // Root at 0: no relative tolerance to stop on, only adjacent doubles.
    const auto g = [](double x) { return x; };
    RootResult z;
    solve_bracket(g, -1.0, -1.0, 3.0, 3.0, z);
    ASSERT_EQ(z.end, RootEnd::found);
    EXPECT_EQ(z.x, 0.0);

    // A step between two adjacent doubles.
    const double a = 1.0, b = std::nextafter(1.0, 2.0);
    const auto h = [b](double x) { return x < b ? -1.0 : 1.0; };
    RootResult s;
    solve_bracket(h, a, -1.0, b, 1.0, s);
    EXPECT_TRUE(s.x == a || s.x == b);
    EXPECT_EQ(s.evaluations, 0);
}

TEST(RootSearch, NotReachedNamesTheRangeSearched) {
    // f from 1/x + 1: values above 1 everywhere searched.
    const RootResult r = find_root([](double x) { return x > 100.0 ? NaN : 1.0 / x + 1.0; }, from(3.0));
    ASSERT_EQ(r.end, RootEnd::not_reached);
    EXPECT_GT(r.searched_low, 0.0);
    EXPECT_LT(r.searched_low, 1e-3);
    EXPECT_LE(r.searched_high, 100.0);
    EXPECT_GT(r.searched_high, 100.0 - 1e-10) << "the edge of where f is defined";
    EXPECT_EQ(r.f_min, 1.0 / r.searched_high + 1.0);
    EXPECT_EQ(r.f_max, 1.0 / r.searched_low + 1.0);

    const RootResult none = find_root([](double) { return NaN; }, from(3.0));
    EXPECT_EQ(none.end, RootEnd::not_reached);
    EXPECT_TRUE(std::isnan(none.f_min));
}

}  // namespace
}  // namespace vaultmix::sweep
