// The residual and the search in memory, on the state that the reference
// deck builds: residual figures and qualities, the 100-degree step, the
// pass at which the search stops, the three ways it can end, and the events
// it tells on the way.
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "model/residual.hpp"
#include "model/search.hpp"
#include "model/recording_observer.hpp"
#include "model/reference_state.hpp"

namespace vaultmix {
namespace {

using testing::Event;
using testing::RecordingObserver;
using testing::reference_state;

void expect_5_digits(double actual, double reference) {
    EXPECT_NEAR(actual, reference, std::fabs(reference) * 5e-5) << "reference " << reference;
}

TEST(Residual, FiguresAndQuality) {
    struct Case {
        double T, residual, quality;
    };
    const Case cases[] = {
        {5.0, 2.8746e11, 1.4977e-3},
        {200.0, -5.9175e11, 1.6773},  // quality above 1, used unclamped
        {132.0, 1.9060e9, 0.34068},
        {100.0, 1.2946e11, 0.12890},
        {std::nextafter(100.0, 0.0), 1.3414e11, 0.11925},  // the lower vapour table
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "T = " << c.T);
        RecordingObserver watch;
        const Residual r = FRES(&watch, reference_state(), c.T);
        expect_5_digits(r.F, c.residual);
        expect_5_digits(r.XQUAL, c.quality);
        EXPECT_TRUE(watch.events.empty());
    }
}

TEST(Search, ReferenceStateConvergesAtPassThirtyOne) {
    RecordingObserver watch;
    const MixState state = reference_state();
    const SearchResult r = search_equilibrium(watch, state, RAIR_VALUE);
    EXPECT_EQ(r.end, SearchEnd::converged);
    EXPECT_EQ(r.passes, 31);
    // Each pass as it was made, then the final state; nothing outside the
    // fits' range.
    ASSERT_EQ(watch.events.size(), 32u);
    for (int k = 0; k < 31; ++k) {
        EXPECT_EQ(watch.events[k].kind, Event::pass);
        EXPECT_EQ(watch.events[k].ITER, k + 1);
    }
    EXPECT_NEAR(watch.events[30].T, 132.37, 0.005);
    EXPECT_NEAR(watch.events[30].F, 0.86822510, 5e-8);
    EXPECT_EQ(watch.events[31], (Event{Event::final_state, r.TFIN}));
    EXPECT_EQ(r.TFIN, watch.events[30].T);
    EXPECT_NEAR(r.PTFIN, 4.1892452e5, 0.005);
    EXPECT_EQ(r.PTFIN, r.PVFIN + r.PAFIN);
    // The quality and the phase masses are those of the residual at TFIN.
    const Residual at = FRES(nullptr, state, r.TFIN);
    EXPECT_EQ(r.XQUAL, at.XQUAL);
    EXPECT_EQ(r.MLFIN, (1.0 - at.XQUAL) * state.MWAT);
    EXPECT_EQ(r.MVFIN, at.XQUAL * state.MWAT);
    // Nobody watching: the same figures.
    const SearchResult alone = search_equilibrium(state, RAIR_VALUE);
    EXPECT_EQ(alone.passes, r.passes);
    EXPECT_EQ(alone.PTFIN, r.PTFIN);
    EXPECT_EQ(alone.XQUAL, r.XQUAL);
}

TEST(Search, SameSignAtBothEndsTellsOnlyNoRoot) {
    RecordingObserver watch;
    MixState state = reference_state();
    state.UTOT = 0.0;  // both residuals negative
    const SearchResult r = search_equilibrium(watch, state, RAIR_VALUE);
    EXPECT_EQ(r.end, SearchEnd::no_root);
    EXPECT_EQ(watch.events, std::vector<Event>{Event{Event::no_root}});
    EXPECT_EQ(r.passes, 0);
    EXPECT_EQ(r.TFIN, 0.0);
    // The quality is the residual's at the top of the bracket, which the
    // run's warnings read.
    EXPECT_EQ(r.XQUAL, FRES(nullptr, state, 200.0).XQUAL);
}

TEST(Search, NoWaterRunsAllPassesOnNaN) {
    RecordingObserver watch;
    MixState state = reference_state();
    state.MWAT = 0.0;
    state.VTOT = 0.0;
    const SearchResult r = search_equilibrium(watch, state, RAIR_VALUE);
    EXPECT_EQ(r.end, SearchEnd::not_converged);
    EXPECT_EQ(watch.count(Event::pass), 1000);
    EXPECT_EQ(watch.events.back().kind, Event::final_state);
    EXPECT_TRUE(std::isnan(watch.events[999].F));
    EXPECT_TRUE(std::isnan(r.TFIN));
}

TEST(Search, ZeroResidualAtTheLowEndConvergesAtOnce) {
    // Find a total energy, within a few ulps of the energy the inventory
    // holds at 5 degrees C, for which FRES(5.0) is exactly zero.
    MixState state = reference_state();
    state.UTOT = 0.0;
    const auto F5 = [&] { return FRES(nullptr, state, 5.0).F; };
    const double held = -F5();
    for (double below = held, above = held; below != 0.0; ) {
        state.UTOT = below;
        if (F5() == 0.0) {
            break;
        }
        state.UTOT = above;
        if (F5() == 0.0 || above - held > 64 * (held - std::nextafter(held, 0.0))) {
            break;
        }
        below = std::nextafter(below, 0.0);
        above = std::nextafter(above, 1e300);
    }
    ASSERT_EQ(F5(), 0.0);
    RecordingObserver watch;
    EXPECT_EQ(search_equilibrium(watch, state, RAIR_VALUE).end, SearchEnd::converged);
    ASSERT_EQ(watch.count(Event::pass), 1);
    EXPECT_EQ(watch.events[0], (Event{Event::pass, 5.0, 1, 0.0}));
}

}  // namespace
}  // namespace vaultmix
