// The property sets in the model: their names, IF97's range event (strict
// limits, once per call), the search's bracket from the
// set, and the detection of a search that ended at the fits' switch.
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "model/correlations.hpp"
#include "model/fits_switch.hpp"
#include "model/if97_fast.hpp"
#include "model/property_set.hpp"
#include "model/residual.hpp"
#include "model/recording_observer.hpp"

namespace vaultmix {
namespace {

using testing::Event;
using testing::RecordingObserver;

TEST(PropertySet, WordsReadBack) {
    for (const PropertySet set : {PropertySet::fits, PropertySet::if97}) {
        PropertySet read = set == PropertySet::fits ? PropertySet::if97 : PropertySet::fits;
        EXPECT_TRUE(parse_property_set(property_set_name(set), read));
        EXPECT_EQ(read, set);
    }
    PropertySet kept = PropertySet::if97;
    for (const char* word : {"", "IF97", "fit", "if97 ", "iapws"}) {
        EXPECT_FALSE(parse_property_set(word, kept)) << word;
        EXPECT_EQ(kept, PropertySet::if97);
    }
}

TEST(PropertySet, If97RangeEventAtStrictLimitsOncePerCall) {
    const struct {
        double T;
        bool outside;
    } cases[] = {{0.01, false}, {0.0099, true}, {350.0, false}, {350.0001, true}, {100.0, false},
                 {std::numeric_limits<double>::quiet_NaN(), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "T = " << c.T);
        RecordingObserver watch;
        SaturationProperties sat(PropertySet::if97);
        sat.PSAT(&watch, c.T);
        sat.VLSAT(&watch, c.T);
        sat.UVSAT(&watch, c.T);
        EXPECT_EQ(watch.count(Event::range), c.outside ? 3 : 0);
        EXPECT_EQ(watch.events.size(), c.outside ? 3u : 0u);
    }
}

TEST(PropertySet, If97ValuesAreTheRegionsAtSaturationWhateverTheOrder) {
    // Inside 0.01 to 350 degrees C the table's figures, within 1e-12 of
    // IF97's own; outside it, IF97's own to the bit.
    const auto near = [](double fast, double exact) { return std::fabs(fast - exact) <= 1e-12 * std::fabs(exact); };
    SaturationProperties sat(PropertySet::if97);
    const if97::Saturation at = if97::saturation_fast(120.0 + KELVIN_OFFSET);
    const if97::Saturation full = if97::saturation(120.0 + KELVIN_OFFSET);
    EXPECT_EQ(sat.UVSAT(nullptr, 120.0), at.vapour.u);
    EXPECT_TRUE(near(at.vapour.u, full.vapour.u));
    EXPECT_EQ(sat.PSAT(nullptr, 120.0), at.p);
    EXPECT_TRUE(near(at.p, full.p));
    // A new temperature is not served from the previous one.
    EXPECT_EQ(sat.VLSAT(nullptr, 60.0), if97::saturation_fast(60.0 + KELVIN_OFFSET).liquid.v);
    EXPECT_EQ(sat.ULSAT(nullptr, 120.0), at.liquid.u);
    EXPECT_TRUE(near(at.liquid.u, full.liquid.u));
    EXPECT_EQ(sat.VVSAT(nullptr, 120.0), at.vapour.v);
    EXPECT_TRUE(near(at.vapour.v, full.vapour.v));
    EXPECT_EQ(sat.VVSAT(nullptr, 360.0), if97::saturation(360.0 + KELVIN_OFFSET).vapour.v);
    EXPECT_EQ(sat.PSAT(nullptr, 0.0), if97::saturation(KELVIN_OFFSET).p);
}

// The dry containment (51,000 m3 at 0.1013 MPa and 26.85 degrees C) after
// a release of 15.5 MPa saturated liquid, its inventory as start-up leaves it.
MixState dry_containment(double VPS, PropertySet set) {
    MixState s;
    s.properties = set;
    s.TREFK = 273.15;
    s.VTOT = 51000.0 + VPS;
    s.CVAIR = CPAIR - RAIR_VALUE;
    SaturationProperties sat(set);
    const double vv = sat.VVSAT(nullptr, 26.85);
    const double PAIR = 101300.0 - sat.PSAT(nullptr, 26.85);
    s.MAIR = 51000.0 * (PAIR / ((26.85 + KELVIN_OFFSET) * RAIR_VALUE));
    s.MWAT = 51000.0 / vv + VPS / 1.6824e-3;
    s.UTOT = (51000.0 / vv * sat.UVSAT(nullptr, 26.85) + s.MAIR * s.CVAIR * 26.85) + VPS / 1.6824e-3 * 1603802.0;
    return s;
}

TEST(PropertySet, SearchBracketAndSwitchDetection) {
    const struct {
        const char* name;
        double VPS;
        PropertySet set;
        SearchEnd end;
        bool at_switch;
        double TFIN;  // degrees C, to 0.01 K
    } cases[] = {
        {"fits inside the band", 84.4, PropertySet::fits, SearchEnd::not_converged, true, 100.0},
        {"IF97 inside the fits' band", 84.4, PropertySet::if97, SearchEnd::converged, false, 97.87},
        {"fits below the band", 20.0, PropertySet::fits, SearchEnd::converged, false, 64.03},
        {"fits past 200 degrees C", 5000.0, PropertySet::fits, SearchEnd::no_root, false, 0.0},
        {"IF97 past 200 degrees C", 5000.0, PropertySet::if97, SearchEnd::converged, false, 247.83},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MixState state = dry_containment(c.VPS, c.set);
                const SearchResult r = search_equilibrium(state, RAIR_VALUE);
        EXPECT_EQ(r.end, c.end);
        EXPECT_NEAR(r.TFIN, c.TFIN, 0.01);
        EXPECT_EQ(ended_at_fits_switch(state, r), c.at_switch);
        if (c.at_switch) {
            const SwitchJump jump = fits_switch_jump(state);
            EXPECT_GT(jump.below, 0.0);
            EXPECT_LT(jump.at, -1e9);
        }
    }
}

}  // namespace
}  // namespace vaultmix
