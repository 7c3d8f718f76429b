// IF97 against the verification values printed in the release (nine
// significant digits): regions 1, 2 and 3 at their three test points each,
// region 4 both ways; and the saturation state as the two regions give it.
#include <cmath>
#include <gtest/gtest.h>

#include "model/if97.hpp"
#include "model/if97_region3.hpp"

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

TEST(If97, Region3VerificationValues) {
    const struct {
        double T, rho;              // K, kg/m3
        double p, h, u, s, cp, w;   // Pa, J/kg, J/kg, J/(kg K), J/(kg K), m/s
    } table[] = {
        {650.0, 500.0, 0.255837018e8, 0.186343019e7, 0.181226279e7, 0.405427273e4, 0.138935717e5, 0.502005554e3},
        {650.0, 200.0, 0.222930643e8, 0.237512401e7, 0.226365868e7, 0.485438792e4, 0.446579342e5, 0.383444594e3},
        {750.0, 500.0, 0.783095639e8, 0.225868845e7, 0.210206932e7, 0.446971906e4, 0.634165359e4, 0.760696041e3},
    };
    for (const auto& r : table) {
        SCOPED_TRACE(::testing::Message() << "T = " << r.T << " K, rho = " << r.rho << " kg/m3");
        const if97::Region3 s = if97::region3(r.rho, r.T);
        expect_9_digits(s.p, r.p);
        expect_9_digits(s.h, r.h);
        expect_9_digits(s.u, r.u);
        expect_9_digits(s.s, r.s);
        expect_9_digits(s.cp, r.cp);
        expect_9_digits(s.w, r.w);
    }
}

// At the edges of region 3, where the release prints no values, against
// python3-iapws's evaluation of the same equation (to rounding): the
// densest liquid at its boundary with region 1, the critical point, the
// top corner at 100 MPa and 863.15 K.
TEST(If97, Region3AtItsEdgesAgreesWithPython3Iapws) {
    const struct {
        double T, rho;  // K, kg/m3
        double p, u;    // Pa, J/kg
    } table[] = {
        {623.15, 700.0, 53616237.14970777, 1495903.6668383747},
        {647.096, 322.0, 22063999.999951746, 2019025.1059868687},
        {863.15, 400.0, 103768472.08014089, 2535706.5199907967},
        {640.0, 600.0, 31818817.944848754, 1664104.1698851713},
    };
    for (const auto& r : table) {
        SCOPED_TRACE(::testing::Message() << "T = " << r.T << " K, rho = " << r.rho << " kg/m3");
        const if97::Region3 s = if97::region3(r.rho, r.T);
        EXPECT_NEAR(s.p, r.p, r.p * 1e-11);
        EXPECT_NEAR(s.u, r.u, r.u * 1e-11);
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
