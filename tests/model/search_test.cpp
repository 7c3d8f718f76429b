// The residual and the search in memory, on the state that the reference
// deck builds: residual figures and qualities, the 100-degree step, the
// pass at which the search stops, and the three ways it can end.
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "model/residual.hpp"
#include "model/search.hpp"
#include "report/memory_sink.hpp"

namespace vaultmix {
namespace {

using testing::MemorySink;

// MIXSTATE after the start-up on the reference deck.
MixState reference_state() {
    MixState s;
    s.MAIR = 55595.62383496793;
    s.MWAT = 232298.40961748856;
    s.UTOT = 293369117618.6123;
    s.VTOT = 50300.0;
    s.CVAIR = 726.9393081543878;
    s.TREFK = 273.15;
    return s;
}

void expect_5_digits(double actual, double reference) {
    EXPECT_NEAR(actual, reference, std::fabs(reference) * 5e-5) << "reference " << reference;
}

TEST(Residual, FiguresAndQualityLeftInTheState) {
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
        MemorySink out;
        MixState state = reference_state();
        expect_5_digits(FRES(out, state, c.T), c.residual);
        expect_5_digits(state.XQUAL, c.quality);
        EXPECT_TRUE(out.writes.empty());
    }
}

TEST(Residual, EachCallReplacesTheQuality) {
    MemorySink out;
    MixState state = reference_state();
    FRES(out, state, 200.0);
    FRES(out, state, 5.0);
    expect_5_digits(state.XQUAL, 1.4977e-3);
}

TEST(Search, ReferenceStateConvergesAtPassThirtyOne) {
    MemorySink out;
    MixState state = reference_state();
    const SearchResult r = search_equilibrium(out, state, RAIR_VALUE);
    EXPECT_EQ(r.end, SearchEnd::converged);
    EXPECT_EQ(r.passes, 31);
    const std::string report = out.bytes(6);
    EXPECT_EQ(report, out.bytes(-1));
    EXPECT_NE(report.find("  Iter =    31 T =     132.37 F(T) =  8.6822510E-01\r\n"), std::string::npos);
    EXPECT_EQ(report.find("  Iter =    32"), std::string::npos);
    EXPECT_EQ(out.writes.size(), 2u * (31 + 6));
    EXPECT_NE(report.find(" Final Pressure =     4.1892452E+05 Pa\r\n"), std::string::npos);
    // The returned figures are the ones the final block shows.
    EXPECT_NEAR(r.TFIN, 132.37, 0.005);
    EXPECT_NEAR(r.PTFIN, 4.1892452e5, 0.005);
    EXPECT_EQ(r.PTFIN, r.PVFIN + r.PAFIN);
    // Each block reaches the report file before the console.
    EXPECT_EQ(out.writes[0].first, 6);
    EXPECT_EQ(out.writes[1].first, -1);
}

TEST(Search, SameSignAtBothEndsWritesOnlyTheNoRootMessage) {
    MemorySink out;
    MixState state = reference_state();
    state.UTOT = 0.0;  // both residuals negative
    EXPECT_EQ(search_equilibrium(out, state, RAIR_VALUE).end, SearchEnd::no_root);
    EXPECT_EQ(out.bytes(6), "\r\n\r\n The temperature range does not separate a root \r\n\r\n\r\n");
    EXPECT_EQ(out.bytes(-1), out.bytes(6));
}

TEST(Search, NoWaterRunsAllPassesOnNaN) {
    MemorySink out;
    MixState state = reference_state();
    state.MWAT = 0.0;
    state.VTOT = 0.0;
    EXPECT_EQ(search_equilibrium(out, state, RAIR_VALUE).end, SearchEnd::not_converged);
    const std::string report = out.bytes(6);
    EXPECT_NE(report.find("  Iter =  1000 T =  NaN       F(T) =  NaN          \r\n"), std::string::npos);
    EXPECT_NE(report.find(" Final Temperature =  NaN           \xB0" "C\r\n"), std::string::npos);
    EXPECT_EQ(out.writes.size(), 2u * (1000 + 6));
}

TEST(Search, ZeroResidualAtTheLowEndConvergesAtOnce) {
    // Find a total energy, within a few ulps of the energy the inventory
    // holds at 5 degrees C, for which FRES(5.0) is exactly zero.
    MemorySink out;
    MixState state = reference_state();
    state.UTOT = 0.0;
    const double held = -FRES(out, state, 5.0);
    for (double below = held, above = held; below != 0.0; ) {
        state.UTOT = below;
        if (FRES(out, state, 5.0) == 0.0) {
            break;
        }
        state.UTOT = above;
        if (FRES(out, state, 5.0) == 0.0 || above - held > 64 * (held - std::nextafter(held, 0.0))) {
            break;
        }
        below = std::nextafter(below, 0.0);
        above = std::nextafter(above, 1e300);
    }
    ASSERT_EQ(FRES(out, state, 5.0), 0.0);
    out.writes.clear();
    EXPECT_EQ(search_equilibrium(out, state, RAIR_VALUE).end, SearchEnd::converged);
    EXPECT_NE(out.bytes(6).find("  Iter =     1 T =       5.00 F(T) =  0.0000000E+00\r\n"),
              std::string::npos);
    EXPECT_EQ(out.bytes(6).find("  Iter =     2"), std::string::npos);
}

}  // namespace
}  // namespace vaultmix
