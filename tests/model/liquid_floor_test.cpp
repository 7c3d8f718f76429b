// The densest liquid of an energy: states on the 100 MPa isobar and on the
// 350 degrees C isotherm are their own floor, every other liquid state lies
// above it, and energies no region-1 liquid has give no floor.
#include "model/liquid_floor.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "model/if97.hpp"

namespace vaultmix {
namespace {

TEST(LiquidFloor, BoundaryStatesAreTheirOwnFloor) {
    const struct {
        double p, T;  // Pa, K
    } on_boundary[] = {
        {100e6, 273.16}, {100e6, 300.0}, {100e6, 450.0}, {100e6, 600.0}, {100e6, 623.15},
        {50e6, 623.15},  {20e6, 623.15},
    };
    for (const auto& b : on_boundary) {
        const if97::State s = if97::region1(b.p, b.T);
        EXPECT_NEAR(liquid_volume_floor(s.u), s.v, 1e-10 * s.v) << b.p << " Pa, " << b.T << " K";
    }
}

TEST(LiquidFloor, LiquidStatesLieAboveIt) {
    for (const double T : {280.0, 373.15, 500.0, 610.0}) {
        for (const double p : {1e6, 20e6, 70e6}) {
            if (p < if97::saturation_pressure(T)) continue;
            const if97::State s = if97::region1(p, T);
            EXPECT_LT(liquid_volume_floor(s.u), s.v) << p << " Pa, " << T << " K";
        }
    }
}

TEST(LiquidFloor, NoFloorWhereNoLiquidHasTheEnergy) {
    const double hottest = if97::saturation(623.15).liquid.u;
    for (const double u : {-1e5, hottest * 1.001, 2.6e6, std::nan(""), static_cast<double>(INFINITY)}) {
        EXPECT_TRUE(std::isnan(liquid_volume_floor(u))) << u;
    }
    EXPECT_FALSE(std::isnan(liquid_volume_floor(hottest * 0.999)));
}

// The tabulated bound lies above the floor at every energy of a dense
// sweep (chords on a convex curve), by little, and above it where no floor
// is; ordinary releases, saturated liquid from 5 to 345 degrees C, lie
// above the bound, so their judgement solves nothing.
TEST(LiquidFloor, TabulatedBoundHoldsTheFloorClosely) {
    const double from = if97::region1(100e6, 273.16).u;
    const double to = if97::region1(if97::saturation_pressure(623.15), 623.15).u;
    double widest = 0.0;
    constexpr int SAMPLES = 100000;
    for (int i = 0; i <= SAMPLES; ++i) {
        const double u = from + (to - from) * i / SAMPLES;
        const double floor = liquid_volume_floor(u), bound = liquid_volume_floor_bound(u);
        if (std::isnan(floor)) {  // a rounding beyond the end
            ASSERT_EQ(bound, static_cast<double>(INFINITY)) << u;
            continue;
        }
        ASSERT_GE(bound, floor) << u;
        widest = std::fmax(widest, bound / floor - 1.0);
    }
    EXPECT_LT(widest, 2e-4);
    for (const double u : {from, to, std::nextafter(to, 0.0)}) {
        EXPECT_GE(liquid_volume_floor_bound(u), liquid_volume_floor(u)) << u;
    }
    for (const double u : {std::nextafter(from, -1e9), std::nextafter(to, 1e9), std::nan(""), -1e5, 2.6e6}) {
        EXPECT_EQ(liquid_volume_floor_bound(u), static_cast<double>(INFINITY)) << u;
    }
    for (double T = 278.15; T <= 618.15; T += 5.0) {
        const if97::State s = if97::saturation(T).liquid;
        EXPECT_GE(s.v, liquid_volume_floor_bound(s.u)) << T;
    }
}

}  // namespace
}  // namespace vaultmix
