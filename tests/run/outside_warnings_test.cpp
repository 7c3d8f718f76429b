// The status of a run from its search ending and the outside-model check,
// and the warnings for the conditions ordinary decks hardly reach.
#include "run/outside_warnings.hpp"
#include "run/run_status.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace vaultmix {
namespace {

TEST(RunStatus, EndingAndCheckGiveTheStatus) {
    OutsideModel none;
    OutsideModel dry;
    dry.quality_above_one = true;
    OutsideModel no_air;
    no_air.air_mass_negative = true;
    struct Case {
        SearchEnd end;
        const OutsideModel& outside;
        int status;
    };
    const Case cases[] = {
        {SearchEnd::converged, none, 0},      {SearchEnd::converged, dry, 3},
        {SearchEnd::converged, no_air, 3},    {SearchEnd::no_root, none, 1},
        {SearchEnd::no_root, no_air, 1},      {SearchEnd::not_converged, none, 2},
        {SearchEnd::not_converged, dry, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run_status(c.end, c.outside), c.status) << static_cast<int>(c.end);
    }
}

TEST(OutsideWarnings, QualityAboveOneOrNotANumber) {
    DeckValues deck;
    deck.VCONT = 50000.0;
    deck.VPS = 0.5;
    deck.VSPPS = 0.25;
    deck.UPS = 2.6e6;
    MixState state;
    state.MAIR = 5.9e4;
    state.MWAT = 1.5e3;
    SearchResult result;
    result.end = SearchEnd::converged;
    result.TFIN = 150.0;
    for (const double quality : {1.5, std::numeric_limits<double>::quiet_NaN()}) {
        state.XQUAL = quality;
        const OutsideModel outside = check_run(state, result);
        ASSERT_TRUE(outside.quality_above_one);
        const std::string text = outside_model_warnings(deck, state, result, outside);
        EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
        for (const char* w : {"XQUAL = ", "superheated vapour", "VPS = 0.5 m3", "VSPPS = 0.25 m3/kg",
                              "UPS = 2600000 J/kg", "150 degrees C"}) {
            EXPECT_NE(text.find(w), std::string::npos) << w << " not in " << text;
        }
    }
}

TEST(OutsideWarnings, WithoutARootOnlyTheMassesCount) {
    MixState state;
    state.MAIR = -1.0;
    state.MWAT = 1.0;
    state.XQUAL = -5.0;  // left by the residual at 200 degrees C: no final state
    SearchResult result;
    result.end = SearchEnd::no_root;
    const OutsideModel outside = check_run(state, result);
    EXPECT_TRUE(outside.air_mass_negative);
    EXPECT_FALSE(outside.quality_below_zero);
    result.end = SearchEnd::converged;
    EXPECT_TRUE(check_run(state, result).quality_below_zero);
}

}  // namespace
}  // namespace vaultmix
