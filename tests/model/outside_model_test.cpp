#include "model/outside_model.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vaultmix {
namespace {

struct Case {
    const char* name;
    double MAIR, MWAT, XQUAL;
    bool air, water, below, above;
};

TEST(OutsideModel, EachConditionOnItsOwn) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"ordinary mixture", 5.9e4, 6.9e5, 0.02, false, false, false, false},
        {"no release: vapour to rounding", 5.9e4, 1.5e3, 1.0 + 0.5e-6, false, false, false, false},
        {"just dry", 5.9e4, 1.5e3, 1.0 + 2e-6, false, false, false, true},
        {"liquid just fits", 5.9e4, 6.9e5, -0.5e-6, false, false, false, false},
        {"liquid overfills", 5.9e4, 6.9e5, -2e-6, false, false, true, false},
        {"quality not a number", 5.9e4, 0.0, nan, false, false, false, true},
        {"quality infinite", 5.9e4, 6.9e5, std::numeric_limits<double>::infinity(), false, false, false, true},
        {"negative air", -1.0, 6.9e5, 0.5, true, false, false, false},
        {"negative water", 5.9e4, -1.0, 0.5, false, true, false, false},
        {"all at once", -1.0, -1.0, -3.0, true, true, true, false},
    };
    for (const Case& c : cases) {
        MixState s;
        s.MAIR = c.MAIR;
        s.MWAT = c.MWAT;
        const OutsideModel r = check_outside_model(s, c.XQUAL);
        EXPECT_EQ(r.air_mass_negative, c.air) << c.name;
        EXPECT_EQ(r.water_mass_negative, c.water) << c.name;
        EXPECT_EQ(r.quality_below_zero, c.below) << c.name;
        EXPECT_EQ(r.quality_above_one, c.above) << c.name;
        EXPECT_EQ(r.any(), c.air || c.water || c.below || c.above) << c.name;
    }
}

TEST(Inventory, FiniteTotalsAndPositiveVolumes) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Inv {
        const char* name;
        double MAIR, MWAT, UTOT, VCONT, VPS, VSPPS;
        bool air, water, energy, vcont, vspps, vps;
    };
    const Inv cases[] = {
        {"ordinary", 5.9e4, 2.3e5, 2.9e11, 5e4, 300.0, 1.3e-3, false, false, false, false, false, false},
        {"no release", 5.9e4, 1.5e3, 3.7e9, 5e4, 0.0, 0.0013, false, false, false, false, false, false},
        {"infinite air", inf, 2.3e5, -inf, 5e4, 300.0, 1.3e-3, true, false, true, false, false, false},
        {"water not a number", 5.9e4, nan, nan, 5e4, 0.0, 0.0, false, true, true, false, true, false},
        {"huge finite water", 5.9e4, 3e302, inf, 5e4, 300.0, 1e-300, false, false, true, false, false, false},
        {"no containment", 0.0, 2.3e5, 2.9e11, 0.0, 300.0, 1.3e-3, false, false, false, true, false, false},
        {"negative release", 5.9e4, -778.5, 3e9, 5e4, -3.0, 1.3e-3, false, false, false, false, false, true},
        {"negative specific volume", 5.9e4, -2e5, -2e11, 5e4, 300.0, -1.3e-3, false, false, false, false, true, false},
    };
    for (const Inv& c : cases) {
        MixState s;
        s.MAIR = c.MAIR;
        s.MWAT = c.MWAT;
        s.UTOT = c.UTOT;
        const InventoryFaults f = check_inventory(s, c.VCONT, c.VPS, c.VSPPS);
        EXPECT_EQ(f.MAIR_not_finite, c.air) << c.name;
        EXPECT_EQ(f.MWAT_not_finite, c.water) << c.name;
        EXPECT_EQ(f.UTOT_not_finite, c.energy) << c.name;
        EXPECT_EQ(f.VCONT_not_positive, c.vcont) << c.name;
        EXPECT_EQ(f.VSPPS_not_positive, c.vspps) << c.name;
        EXPECT_EQ(f.VPS_negative, c.vps) << c.name;
        EXPECT_EQ(f.any(), c.air || c.water || c.energy || c.vcont || c.vspps || c.vps) << c.name;
    }
}

}  // namespace
}  // namespace vaultmix
