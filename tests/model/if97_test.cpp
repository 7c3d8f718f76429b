// IF97 against the verification values printed in the release (nine
// significant digits): regions 1 and 2 at their three test points each,
// region 4 both ways; and the saturation state as the two regions give it.
#include <cmath>
#include <gtest/gtest.h>

#include "model/if97.hpp"

namespace vaultmix {
namespace {

// The release prints nine significant digits.
void expect_9_digits(double actual, double printed) {
    EXPECT_NEAR(actual, printed, std::fabs(printed) * 5e-9) << "printed " << printed;
}

struct RegionPoint {
    double T;  // K
    double p;  // Pa
    double v;  // m3/kg
    double u;  // J/kg
};

TEST(If97, Region1VerificationValues) {
    const RegionPoint table[] = {
        {300.0, 3e6, 0.100215168e-2, 0.112324818e6},
        {300.0, 80e6, 0.971180894e-3, 0.106448356e6},
        {500.0, 3e6, 0.120241800e-2, 0.971934985e6},
    };
    for (const RegionPoint& r : table) {
        SCOPED_TRACE(::testing::Message() << "T = " << r.T << " K, p = " << r.p << " Pa");
        const if97::State s = if97::region1(r.p, r.T);
        expect_9_digits(s.v, r.v);
        expect_9_digits(s.u, r.u);
    }
}

TEST(If97, Region2VerificationValues) {
    const RegionPoint table[] = {
        {300.0, 0.0035e6, 0.394913866e2, 0.241169160e7},
        {700.0, 0.0035e6, 0.923015898e2, 0.301262819e7},
        {700.0, 30e6, 0.542946619e-2, 0.246861076e7},
    };
    for (const RegionPoint& r : table) {
        SCOPED_TRACE(::testing::Message() << "T = " << r.T << " K, p = " << r.p << " Pa");
        const if97::State s = if97::region2(r.p, r.T);
        expect_9_digits(s.v, r.v);
        expect_9_digits(s.u, r.u);
    }
}

TEST(If97, Region4VerificationValuesBothWays) {
    const struct {
        double T;  // K
        double p;  // Pa
    } pressures[] = {{300.0, 0.353658941e4}, {500.0, 0.263889776e7}, {600.0, 0.123443146e8}},
      temperatures[] = {{0.372755919e3, 0.1e6}, {0.453035632e3, 1e6}, {0.584149488e3, 10e6}};
    for (const auto& r : pressures) {
        expect_9_digits(if97::saturation_pressure(r.T), r.p);
    }
    for (const auto& r : temperatures) {
        expect_9_digits(if97::saturation_temperature(r.p), r.T);
    }
}

TEST(If97, SaturationLineRoundTripsOverTheWholeRange) {
    for (double T = 273.16; T <= 647.096; T += 0.5) {
        const double back = if97::saturation_temperature(if97::saturation_pressure(T));
        EXPECT_NEAR(back, T, T * 1e-12) << "T = " << T;
    }
}

TEST(If97, SaturationIsBothRegionsAtTheSaturationPressure) {
    const double T = 373.15;
    const if97::Saturation s = if97::saturation(T);
    EXPECT_EQ(s.p, if97::saturation_pressure(T));
    const if97::State liquid = if97::region1(s.p, T);
    const if97::State vapour = if97::region2(s.p, T);
    EXPECT_EQ(s.liquid.v, liquid.v);
    EXPECT_EQ(s.liquid.u, liquid.u);
    EXPECT_EQ(s.vapour.v, vapour.v);
    EXPECT_EQ(s.vapour.u, vapour.u);
    // Steam tables at 100 degrees C: 101.42 kPa, 1.0435 and 1672 l/kg,
    // 419.0 and 2506 kJ/kg.
    EXPECT_NEAR(s.p, 101418.0, 5.0);
    EXPECT_NEAR(s.liquid.v, 1.0435e-3, 1e-7);
    EXPECT_NEAR(s.vapour.v, 1.6718, 1e-3);
    EXPECT_NEAR(s.liquid.u, 419.0e3, 0.5e3);
    EXPECT_NEAR(s.vapour.u, 2506.0e3, 1e3);
}

}  // namespace
}  // namespace vaultmix
