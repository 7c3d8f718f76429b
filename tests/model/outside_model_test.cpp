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
        s.XQUAL = c.XQUAL;
        const OutsideModel r = check_outside_model(s);
        EXPECT_EQ(r.air_mass_negative, c.air) << c.name;
        EXPECT_EQ(r.water_mass_negative, c.water) << c.name;
        EXPECT_EQ(r.quality_below_zero, c.below) << c.name;
        EXPECT_EQ(r.quality_above_one, c.above) << c.name;
        EXPECT_EQ(r.any(), c.air || c.water || c.below || c.above) << c.name;
    }
}

}  // namespace
}  // namespace vaultmix
