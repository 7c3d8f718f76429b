// A release's water from pressure and temperature, pressure and quality,
// or temperature and quality, against IF97's own check values (regions 1,
// 2 and 3) and python3-iapws' IAPWS97 states (saturation, region 3 on the
// line at 20 MPa); and the points that are no state.
#include "model/release_state.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace vaultmix {
namespace {

struct Expected {
    const char* name;
    ReleaseWater got;
    WaterPhase phase;
    double T, v, u, h;  // degrees C, m3/kg, J/kg, J/kg
    double tolerance;   // relative
};

void expect_state(const Expected& c) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got.phase, c.phase);
    EXPECT_NEAR(c.got.T, c.T, 1e-9 * (1.0 + std::fabs(c.T)));
    EXPECT_NEAR(c.got.v, c.v, c.tolerance * c.v);
    EXPECT_NEAR(c.got.u, c.u, c.tolerance * c.u);
    EXPECT_NEAR(c.got.h, c.h, c.tolerance * c.h);
}

TEST(ReleaseState, PressureAndTemperatureInEachRegion) {
    const Expected cases[] = {
        {"region 1, 3 MPa and 300 K", water_at_pressure_temperature(3e6, 26.85), WaterPhase::liquid, 26.85,
         0.100215168e-2, 0.112324818e6, 0.115331273e6, 1e-8},
        {"region 2, 3.5 kPa and 300 K", water_at_pressure_temperature(3500, 26.85), WaterPhase::vapour, 26.85,
         0.394913866e2, 0.241169160e7, 0.254991145e7, 1e-8},
        {"region 2, 7 MPa and 300 C", water_at_pressure_temperature(7e6, 300.0), WaterPhase::vapour, 300.0,
         0.02949380146916226, 2633371.1346248775, 2839827.744909013, 1e-12},
        // Region 3 from its check points (density, temperature) -> pressure.
        {"region 3, 650 K and 500 kg/m3", water_at_pressure_temperature(0.255837018e8, 376.85), WaterPhase::vapour,
         376.85, 1.0 / 500.0, 0.181226279e7, 0.186343019e7, 1e-8},
        {"region 3, 650 K and 200 kg/m3", water_at_pressure_temperature(0.222930643e8, 376.85), WaterPhase::vapour,
         376.85, 1.0 / 200.0, 0.226365868e7, 0.237512401e7, 1e-7},  // near the critical point: p's 9 digits
        {"region 3, 750 K and 500 kg/m3", water_at_pressure_temperature(0.783095639e8, 476.85), WaterPhase::vapour,
         476.85, 1.0 / 500.0, 0.210206932e7, 0.225868845e7, 1e-8},
        {"region 3 liquid, 360 C and 30 MPa", water_at_pressure_temperature(30e6, 360.0), WaterPhase::liquid, 360.0,
         0.0016276854229419734, 1626736.8252741909, 1675567.3879624465, 1e-9},
    };
    for (const Expected& c : cases) expect_state(c);
}

TEST(ReleaseState, SaturatedByPressureOrTemperature) {
    const Expected cases[] = {
        {"saturated liquid at 15.5 MPa", water_at_pressure_quality(15.5e6, 0.0), WaterPhase::liquid,
         344.7915516035506, 0.001682487906862989, 1603771.736873112, 1629850.2994294881, 1e-12},
        {"saturated steam at 1 MPa", water_at_pressure_quality(1e6, 1.0), WaterPhase::vapour, 179.88563239146663,
         0.1943488843273919, 2582770.65335727, 2777119.537684662, 1e-12},
        {"mixture at 1 atm, quality 0.3", water_at_pressure_quality(101325, 0.3), WaterPhase::mixture,
         99.97430000048058, 0.5027190196731445, 1045014.9376071359, 1095952.9422755172, 1e-12},
        {"saturated liquid at 20 MPa (region 3)", water_at_pressure_quality(20e6, 0.0), WaterPhase::liquid,
         365.7459115457051, 0.0020386472456958094, 1786327.679304, 1827100.6242179149, 1e-9},
        {"saturated steam at 20 MPa (region 3)", water_at_pressure_quality(20e6, 1.0), WaterPhase::vapour,
         365.7459115457051, 0.005858276838474907, 2294221.6746203476, 2411387.2113898457, 1e-9},
        {"half vapour at 100 C", water_at_temperature_quality(100.0, 0.5), WaterPhase::mixture, 100.0,
         0.8364520282753236, 1462504.3187734063, 1547335.5921092683, 1e-12},
    };
    for (const Expected& c : cases) expect_state(c);
    // 0.01 degC itself, a rounding below 273.16 K once in kelvin: the
    // triple point's liquid, whose energy is zero.
    const ReleaseWater triple = water_at_temperature_quality(0.01, 0.0);
    EXPECT_EQ(triple.phase, WaterPhase::liquid);
    EXPECT_NEAR(triple.v, 0.0010002062971438321, 1e-15);
    EXPECT_NEAR(triple.u, 0.0, 1e-6);
}

TEST(ReleaseState, NoStateOutsideTheRangesOrOnTheLine) {
    const struct {
        const char* name;
        ReleaseWater got;
    } cases[] = {
        {"on the saturation line: the quality is not known",
         water_at_pressure_temperature(water_at_temperature_quality(200.0, 0.0).p, 200.0)},
        {"above 100 MPa", water_at_pressure_temperature(100.1e6, 300.0)},
        {"above 800 C", water_at_pressure_temperature(1e6, 800.5)},
        {"no pressure", water_at_pressure_temperature(0.0, 300.0)},
        {"below the triple point", water_at_pressure_temperature(1e5, -1.0)},
        {"quality above 1", water_at_pressure_quality(1e6, 1.1)},
        {"saturation above the critical pressure", water_at_pressure_quality(23e6, 0.0)},
        {"saturation below the triple point's pressure", water_at_pressure_quality(600.0, 0.0)},
        {"saturation above the critical temperature", water_at_temperature_quality(374.0, 1.0)},
        {"not a number", water_at_pressure_temperature(std::nan(""), 300.0)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.got.phase, WaterPhase::none) << c.name;
    }
}

}  // namespace
}  // namespace vaultmix
