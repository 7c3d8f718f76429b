// if97::saturation_fast against if97::saturation, the function its table
// was fitted to: each of the five figures within 1e-12 at 200,001 evenly
// spaced temperatures from 0.01 to 350 degrees C and at every interval edge
// and the doubles on either side of it. The long run, some 57 million
// temperatures (every double within 65,536 steps of each edge, and a
// stride through all the doubles of the range), needs VAULTMIX_EXHAUSTIVE=1.
#include "model/if97_fast.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace vaultmix::if97 {
namespace {

constexpr double FROM = SATURATION_FAST_FROM;
constexpr double TO = SATURATION_FAST_TO;
constexpr int INTERVALS = SATURATION_FAST_INTERVALS;
constexpr double TOLERANCE = 1e-12;

// The liquid's energy is zero at the triple point (IF97's reference
// state), and IF97's own evaluation scatters there by some 1e-9 J/kg: its
// error is taken relative to at least this.
constexpr double LIQUID_ENERGY_SCALE = 1e4;  // J/kg

constexpr int FIGURES = 5;
const char* const NAMES[FIGURES] = {"p", "liquid v", "liquid u", "vapour v", "vapour u"};

double figure(const Saturation& s, int f) {
    const double all[FIGURES] = {s.p, s.liquid.v, s.liquid.u, s.vapour.v, s.vapour.u};
    return all[f];
}

// The largest relative error of each figure over the temperatures checked,
// and where (not a number counts as an infinite error).
class Comparison {
public:
    void at(double T) {
        const Saturation fast = saturation_fast(T), exact = saturation(T);
        for (int f = 0; f < FIGURES; ++f) {
            const double scale = std::fmax(std::fabs(figure(exact, f)), f == 2 ? LIQUID_ENERGY_SCALE : 0.0);
            const double error = std::fabs(figure(fast, f) - figure(exact, f)) / scale;
            if (!(error <= worst_[f])) {
                worst_[f] = std::isnan(error) ? INFINITY : error;
                where_[f] = T;
            }
        }
        ++count_;
    }

    void expect_within_tolerance() const {
        std::printf("saturation_fast: %ld temperatures, largest errors:", count_);
        for (int f = 0; f < FIGURES; ++f) {
            std::printf(" %s %.2g (%.17g K)%s", NAMES[f], worst_[f], where_[f], f + 1 < FIGURES ? "," : "\n");
            EXPECT_LE(worst_[f], TOLERANCE) << NAMES[f] << " at T = " << std::hexfloat << where_[f];
        }
    }

private:
    double worst_[FIGURES] = {};
    double where_[FIGURES] = {};
    long count_ = 0;
};

// The double `steps` representable values above T (below for negative).
double step(double T, std::int64_t steps) {
    return std::bit_cast<double>(std::bit_cast<std::int64_t>(T) + steps);
}

// Every double within `reach` steps of each interval edge, inside the range.
void around_every_edge(Comparison& c, std::int64_t reach) {
    for (int i = 0; i <= INTERVALS; ++i) {
        const double edge = i == INTERVALS ? TO : FROM + i * (TO - FROM) / INTERVALS;
        for (std::int64_t k = -reach; k <= reach; ++k) {
            const double T = step(edge, k);
            if (T >= FROM && T <= TO) c.at(T);
        }
    }
}

TEST(SaturationFast, MatchesIf97DenselyAndAtEveryIntervalEdge) {
    Comparison c;
    constexpr int STEPS = 200000;
    for (int k = 0; k <= STEPS; ++k) {
        c.at(k == STEPS ? TO : FROM + (TO - FROM) * k / STEPS);
    }
    around_every_edge(c, 8);
    c.expect_within_tolerance();
}

bool long_run_wanted() {
    const char* env = std::getenv("VAULTMIX_EXHAUSTIVE");
    return env != nullptr && *env != '\0' && std::string(env) != "0";
}

TEST(SaturationFast, MatchesIf97AroundEveryEdgeAndAcrossAllDoubles) {
    if (!long_run_wanted()) {
        GTEST_SKIP() << "the long run needs VAULTMIX_EXHAUSTIVE=1";
    }
    Comparison c;
    around_every_edge(c, 65536);
    // Every stride-th double of the range, the stride odd so that the
    // samples' low bits take every value.
    const std::int64_t low = std::bit_cast<std::int64_t>(FROM), high = std::bit_cast<std::int64_t>(TO);
    const std::int64_t stride = (high - low) / 50'000'000 | 1;
    for (std::int64_t bits = low; bits <= high; bits += stride) {
        c.at(std::bit_cast<double>(bits));
    }
    c.expect_within_tolerance();
}

// Beyond the range the end polynomials go on for an interval (close to IF97
// just outside it) and are held further out: the index never leaves the
// table, every number gives finite figures, not a number gives not a number.
TEST(SaturationFast, OutsideItsRangeFiniteAndNotANumberPassesThrough) {
    const double inf = std::numeric_limits<double>::infinity();
    for (const double T : {-inf, -1e300, -1.0, 0.0, 5e-324, 100.0, 273.15, 647.096, 700.0, 1e4, 1e300, inf}) {
        const Saturation s = saturation_fast(T);
        for (int f = 0; f < FIGURES; ++f) {
            EXPECT_TRUE(std::isfinite(figure(s, f))) << NAMES[f] << " at T = " << T;
        }
    }
    const Saturation nan = saturation_fast(std::nan(""));
    for (int f = 0; f < FIGURES; ++f) {
        EXPECT_TRUE(std::isnan(figure(nan, f))) << NAMES[f];
    }
    for (const double T : {273.15, 623.16}) {
        const Saturation fast = saturation_fast(T), exact = saturation(T);
        for (int f = 0; f < FIGURES; ++f) {
            const double scale = std::fmax(std::fabs(figure(exact, f)), f == 2 ? LIQUID_ENERGY_SCALE : 0.0);
            EXPECT_NEAR(figure(fast, f), figure(exact, f), 1e-9 * scale) << NAMES[f] << " at T = " << T;
        }
    }
}

}  // namespace
}  // namespace vaultmix::if97
