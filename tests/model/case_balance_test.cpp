// The case balance: the initial vapour at a humidity below 100 %, and a
// final state of vapour alone when the water cannot saturate the volume,
// each checked against the balance it must close and IF97's own functions.
#include "model/case_balance.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "model/if97.hpp"

namespace vaultmix {
namespace {

CaseInventory room(double humidity, PropertySet set = PropertySet::if97) {
    CaseInventory c;
    c.properties = set;
    c.containment = {2000.0, 1e5, 30.0, humidity};
    return c;
}

TEST(CaseBalance, InitialVapourAtTheRoomsHumidity) {
    const double psat = if97::saturation_pressure(303.15);
    const InitialState dry = initial_state(room(0.0));
    EXPECT_EQ(dry.MVAP0, 0.0);
    EXPECT_EQ(dry.EVAP0, 0.0);
    EXPECT_EQ(dry.PAIR0, 1e5);

    const InitialState humid = initial_state(room(0.4));
    EXPECT_DOUBLE_EQ(humid.PVAP0, 0.4 * psat);
    const if97::State steam = if97::region2(0.4 * psat, 303.15);
    EXPECT_DOUBLE_EQ(humid.MVAP0, 2000.0 / steam.v);
    EXPECT_DOUBLE_EQ(humid.EVAP0, humid.MVAP0 * steam.u);
    EXPECT_DOUBLE_EQ(humid.PAIR0, 1e5 - 0.4 * psat);

    // The fits know only saturated vapour: below 100 % it is an ideal gas
    // at the saturated vapour's energy.
    const InitialState fits = initial_state(room(0.4, PropertySet::fits));
    const InitialState fits_saturated = initial_state(room(1.0, PropertySet::fits));
    EXPECT_DOUBLE_EQ(fits.MVAP0, 0.4 * fits_saturated.MVAP0);
    EXPECT_DOUBLE_EQ(fits.EVAP0 / fits.MVAP0, fits_saturated.EVAP0 / fits_saturated.MVAP0);
}

TEST(CaseBalance, ReleasesAddTheirMassEnergyAndVolume) {
    CaseInventory c = room(1.0);
    const InitialState alone = initial_state(c);
    c.releases = {{1000.0, 1e9, 10.0}, {500.0, 2e9, 0.0}};
    const InitialState both = initial_state(c);
    EXPECT_EQ(both.state.VTOT, 2010.0);
    EXPECT_DOUBLE_EQ(both.state.MWAT, alone.state.MWAT + 1500.0);
    EXPECT_DOUBLE_EQ(both.state.UTOT, alone.state.UTOT + 3e9);
    EXPECT_EQ(both.state.MAIR, alone.state.MAIR);
}

// Vapour alone: the energy balance closes, the vapour fills the volume at
// the pressure region 2 gives, below saturation, with no liquid.
TEST(CaseBalance, WaterThatCannotSaturateTheVolumeIsVapourAlone) {
    for (const PropertySet set : {PropertySet::if97, PropertySet::fits}) {
        SCOPED_TRACE(property_set_name(set));
        CaseInventory c = room(0.4, set);
        c.releases = {{100.0, 100.0 * 2.9e6, 0.0}};  // a little hot steam through a break
        const InitialState s = initial_state(c);
        NoObserver none;
        const CaseSolution r = search_case(none, s.state, s.RAIR);
        ASSERT_EQ(r.search.end, SearchEnd::converged);
        EXPECT_EQ(r.phase, FinalPhase::superheated);
        EXPECT_GT(r.search.passes, r.saturated_passes);
        EXPECT_EQ(r.search.XQUAL, 1.0);
        EXPECT_EQ(r.search.MLFIN, 0.0);
        EXPECT_EQ(r.search.MVFIN, s.state.MWAT);
        const double v = s.state.VTOT / s.state.MWAT;
        const VapourAlone at = vapour_alone(set, r.search.TFIN, v);
        EXPECT_LT(std::fabs(unsaturated_residual(s.state, r.search.TFIN, at.u)), 1.0);
        EXPECT_EQ(r.search.PVFIN, at.p);
        EXPECT_DOUBLE_EQ(r.search.PTFIN, r.search.PVFIN + r.search.PAFIN);
        EXPECT_LT(r.search.PVFIN, if97::saturation_pressure(r.search.TFIN + 273.15));
        if (set == PropertySet::if97) {
            EXPECT_NEAR(if97::region2(at.p, r.search.TFIN + 273.15).v, v, 1e-12 * v);
        }
    }
}

// Where the water just saturates the volume the two final states meet: a
// little less water is vapour alone, a little more a mixture, at nearly
// the same temperature and pressure.
TEST(CaseBalance, TheTwoFinalStatesMeetAtSaturation) {
    const auto solve = [](double mass) {
        CaseInventory c = room(0.0);
        c.releases = {{mass, mass * 2.0e6, 0.0}};  // wet steam through a break
        const InitialState s = initial_state(c);
        NoObserver none;
        return search_case(none, s.state, s.RAIR);
    };
    // Bisect on the released mass for the edge between the two.
    double lo = 10.0, hi = 100.0;
    ASSERT_EQ(solve(lo).phase, FinalPhase::superheated);
    ASSERT_EQ(solve(hi).phase, FinalPhase::saturated);
    for (int i = 0; i < 40; ++i) {
        const double mid = (lo + hi) / 2;
        (solve(mid).phase == FinalPhase::superheated ? lo : hi) = mid;
    }
    const CaseSolution below = solve(lo), above = solve(hi);
    EXPECT_NEAR(below.search.TFIN, above.search.TFIN, 1e-3);
    EXPECT_NEAR(below.search.PTFIN, above.search.PTFIN, 1e-5 * above.search.PTFIN);
    EXPECT_NEAR(above.search.XQUAL, 1.0, 1e-5);
}

}  // namespace
}  // namespace vaultmix

namespace vaultmix {
namespace {

// Vapour that would be hotter than the properties reach has no final
// state: never a mixture of quality above 1 in its place.
TEST(CaseBalance, VapourHotterThanTheRangeIsNoFinalState) {
    const struct {
        PropertySet set;
        double mass, h;  // kg, J/kg of hot steam through a break into 10 m3 of dry air
    } cases[] = {{PropertySet::fits, 5.0, 3.31e6}, {PropertySet::if97, 200.0, 3.86e6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(property_set_name(c.set));
        CaseInventory k;
        k.properties = c.set;
        k.containment = {10.0, 101300.0, 25.0, 0.0};
        k.releases = {{c.mass, c.mass * c.h, 0.0}};
        const InitialState s = initial_state(k);
        NoObserver none;
        const CaseSolution r = search_case(none, s.state, s.RAIR);
        EXPECT_EQ(r.search.end, SearchEnd::no_root);
        EXPECT_TRUE(r.vapour_beyond_range);
        EXPECT_EQ(r.search.TFIN, 0.0);
    }
}

}  // namespace
}  // namespace vaultmix
