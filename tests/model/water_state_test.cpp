// The water state from a specific volume and energy, against states whose
// v and u python3-iapws (IAPWS97) gives for a chosen p and T, or T and
// quality. Neither a liquid nor a mixture: no state, superheated vapour
// included.
#include "model/water_state.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vaultmix {
namespace {

struct Case {
    const char* name;
    double v, u;  // m3/kg, J/kg
    WaterPhase phase;
    double p, T, quality;  // Pa, degrees C
};

TEST(WaterState, FindsTheLiquidOrMixtureThatHasVAndU) {
    const Case cases[] = {
        {"hot liquid near saturation", 0.0016824, 1603802.0, WaterPhase::liquid, 15.518067e6, 344.812458, 0},
        {"primary system at 15.5 MPa, 300 C", 0.0013764373756721502, 1316291.438797667,
         WaterPhase::liquid, 15.5e6, 300.0, 0},
        {"warm liquid at 1 MPa", 0.001011697267622438, 209176.21332350612, WaterPhase::liquid, 1.0e6, 50.0, 0},
        {"strongly compressed", 0.0010945423128268825, 804286.1019593047, WaterPhase::liquid, 80.0e6, 200.0, 0},
        {"half vapour at 100 C", 0.8364520282753236, 1462504.3187734063, WaterPhase::mixture,
         101417.97792131013, 100.0, 0.5},
        {"cold and wet", 0.03388499391157966, 128031.1014955426, WaterPhase::mixture, 4246.688340548065, 30.0, 0.001},
        {"near the top of the range", 0.019637180568058125, 2440455.123058221, WaterPhase::mixture,
         8587708.32955728, 300.0, 0.9},
        {"hot water's volume with cold water's energy", 0.0015794473891810913, 83940.73712198465,
         WaterPhase::mixture, 2339.214766776897, 20.0, 1e-5},
        {"a trace of vapour", 0.0011691204640800138, 850769.436236888, WaterPhase::mixture,
         1554671.8682698254, 200.0, 0.0001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WaterState w = find_water_state(c.v, c.u);
        ASSERT_EQ(w.phase, c.phase);
        EXPECT_NEAR(w.T, c.T, 1e-5);
        EXPECT_NEAR(w.p, c.p, 1e-5 * c.p);
        EXPECT_NEAR(w.quality, c.quality, 1e-7);
        if (c.phase == WaterPhase::mixture) {
            EXPECT_EQ(w.p, w.psat);
        } else {
            EXPECT_GE(w.p, w.psat);
        }
    }
}

TEST(WaterState, NoneWhereNoLiquidOrMixtureHasThem) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        double v, u;
    } cases[] = {
        {"cold water's volume, hot water's energy", 0.001, 1603802.0},
        {"denser than liquid at 100 MPa", 0.0009, 4e5},
        {"superheated vapour", 2.0, 2.6e6},
        {"hotter than 350 C", 0.0017, 1.7e6},
        {"zero volume", 0.0, 1e6},
        {"negative volume", -0.0013, 1.25e6},
        {"infinite volume", inf, 1e6},
        {"energy not a number", 0.0013, std::numeric_limits<double>::quiet_NaN()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(find_water_state(c.v, c.u).phase, WaterPhase::none) << c.name;
    }
}

}  // namespace
}  // namespace vaultmix
