// The water state from a specific volume and energy, against states whose
// v and u python3-iapws (IAPWS97) gives for a chosen p and T, or T and
// quality. Steam is found in region 2 and, less dense than at the critical
// point, in region 3; beyond 100 MPa, 800 C or a wet state above 350 C,
// there is none.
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

// Above 350 degrees C the liquid is region 3's, up to the critical
// temperature: states from python3-iapws's region 3 at a chosen rho and T,
// one that lies between regions 1 and 3 at their boundary (region 1's
// volume at 20 MPa and 350 C, an energy between the two regions' there),
// and IAPWS-95's saturated liquid, which region 3 puts 0.12 % below the
// saturation line. The mixtures end at 350 C: a wet state above it, or a
// vapour-like one, has none; so has a fluid above 100 MPa or past the
// critical temperature.
TEST(WaterState, FindsRegion3LiquidUpToTheCriticalTemperature) {
    const Case cases[] = {
        {"compressed at 20 MPa, 360 C", 0.0018247219125626768, 1703639.2990251337, WaterPhase::liquid, 20e6,
         360.0, 0},
        {"saturated at 365 C", 0.0020156130137433358, 1777635.2594320562, WaterPhase::liquid, 19822162.31625152,
         365.0, 0},
        {"near the critical point", 0.002237986573972, 1863575.088885539, WaterPhase::liquid, 22.5e6, 373.9, 0},
        {"at 99 MPa, 373 C", 0.001369294413667751, 1525968.733727413, WaterPhase::liquid, 99e6, 373.0, 0},
        {"between regions 1 and 3 at 350 C", 0.0016648667740446546, 1612662.7102057035, WaterPhase::liquid,
         19996222.800984208, 349.9970518952615, 0},
        {"IAPWS-95's saturated liquid at 360 C", 0.0018954053557332993, 1726284.9715955765, WaterPhase::liquid,
         18635481.717680547, 359.9647237837223, 0},
        {"5 % vapour at 360 C", 0.002147038022936317, 1757389.308704463, WaterPhase::none, 0, 0, 0},
        {"110 MPa at 360 C", 0.0013159663342260657, 1454234.9592598896, WaterPhase::none, 0, 0, 0},
        {"30 MPa at 380 C", 0.0018729745485515327, 1782068.6018344422, WaterPhase::none, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WaterState w = find_water_state(c.v, c.u);
        ASSERT_EQ(w.phase, c.phase);
        if (c.phase == WaterPhase::none) continue;
        EXPECT_NEAR(w.T, c.T, 1e-5);
        EXPECT_NEAR(w.p, c.p, 1e-5 * c.p);
        EXPECT_EQ(w.quality, 0.0);
    }
}

// Steam: python3-iapws's region 2 at a chosen p and T, saturated steam at
// 7 MPa, and region 3 at a chosen density and T (saturated vapour at 360 C,
// a fluid past the critical temperature).
TEST(WaterState, FindsSteamInRegions2And3) {
    const Case cases[] = {
        {"superheated at 1 MPa, 250 C", 0.23273893329992676, 2710483.2319337367, WaterPhase::vapour, 1e6, 250.0, 1},
        {"at 20 MPa, 500 C", 0.014792942290783359, 2945327.682187025, WaterPhase::vapour, 20e6, 500.0, 1},
        {"at 0.1 MPa, 726.85 C", 4.614076567212751, 3529263.420550261, WaterPhase::vapour, 0.1e6, 726.85, 1},
        {"thin, at 0.05 MPa, 100 C", 3.418781321940273, 2511457.9408310475, WaterPhase::vapour, 0.05e6, 100.0, 1},
        {"near the B23 line, 91.9 MPa at 576.85 C", 0.002672880863969361, 2539965.0504801893, WaterPhase::vapour,
         91.9e6, 576.85, 1},
        {"near 100 MPa at 626.85 C", 0.0029396586698477462, 2714618.1317303907, WaterPhase::vapour, 99e6, 626.85, 1},
        {"near 100 MPa at 726.85 C", 0.0037878111852778645, 3065696.638002416, WaterPhase::vapour, 99.5e6, 726.85,
         1},
        {"saturated vapour at 360 C", 0.006944444444444444, 2351316.473522816, WaterPhase::vapour,
         18666646.491041952, 360.0, 1},
        {"supercritical, 250 kg/m3 at 386.85 C", 0.004, 2195793.858033359, WaterPhase::vapour, 24903935.465578,
         386.85, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WaterState w = find_water_state(c.v, c.u);
        ASSERT_EQ(w.phase, c.phase);
        EXPECT_NEAR(w.T, c.T, 1e-5);
        EXPECT_NEAR(w.p, c.p, 1e-5 * c.p);
        EXPECT_EQ(w.quality, 1.0);
    }
    // Saturated steam at 7 MPa is found, by the mixture or by region 2, at
    // its saturation temperature with quality 1.
    const WaterState sat = find_water_state(0.027379562905735132, 2580912.294480788);
    ASSERT_NE(sat.phase, WaterPhase::none);
    EXPECT_NEAR(sat.T, 285.8300228057516, 1e-5);
    EXPECT_NEAR(sat.quality, 1.0, 1e-7);
}

TEST(WaterState, NoneWhereNoLiquidMixtureOrSteamHasThem) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        double v, u;
    } cases[] = {
        {"cold water's volume, hot water's energy", 0.001, 1603802.0},
        {"denser than liquid at 100 MPa", 0.0009, 4e5},
        {"steam hotter than 800 C", 5.0, 3.9e6},
        {"steam above 100 MPa at 700 C", 0.0025, 2.95e6},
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
