// The run's observer writes what the model tells as the run's lines: each
// block to the report file, then the same bytes to the console. On the
// reference deck's state: the passes and the final block; the no-root
// message; the range warning; a search on NaN.
#include "report/report_observer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "model/correlations.hpp"
#include "model/reference_state.hpp"
#include "report/memory_sink.hpp"

namespace vaultmix {
namespace {

using testing::MemorySink;
using testing::reference_state;

TEST(ReportObserver, PassesAndFinalBlockToReportThenConsole) {
    MemorySink out;
    ReportObserver observer(out);
    search_equilibrium(observer, reference_state(), RAIR_VALUE);
    const std::string report = out.bytes(REPORT_CHANNEL);
    EXPECT_EQ(report, out.bytes(CONSOLE_CHANNEL));
    EXPECT_NE(report.find("  Iter =    31 T =     132.37 F(T) =  8.6822510E-01\r\n"), std::string::npos);
    EXPECT_EQ(report.find("  Iter =    32"), std::string::npos);
    EXPECT_EQ(out.writes.size(), 2u * (31 + 6));
    EXPECT_NE(report.find(" Final Pressure =     4.1892452E+05 Pa\r\n"), std::string::npos);
    EXPECT_EQ(out.writes[0].first, REPORT_CHANNEL);
    EXPECT_EQ(out.writes[1].first, CONSOLE_CHANNEL);
}

TEST(ReportObserver, NoRootMessageAndRangeWarning) {
    MemorySink out;
    ReportObserver observer(out);
    MixState state = reference_state();
    state.UTOT = 0.0;  // both residuals negative
    search_equilibrium(observer, state, RAIR_VALUE);
    EXPECT_EQ(out.bytes(REPORT_CHANNEL), "\r\n\r\n The temperature range does not separate a root \r\n\r\n\r\n");
    EXPECT_EQ(out.bytes(CONSOLE_CHANNEL), out.bytes(REPORT_CHANNEL));

    MemorySink warned;
    ReportObserver watch(warned);
    PSAT(&watch, 300.0);
    const std::string warning = "\r\n\r\n Out of property validity range \r\n\r\n\r\n";
    ASSERT_EQ(warned.writes.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(warned.writes[i].first, i < 5 ? REPORT_CHANNEL : CONSOLE_CHANNEL);
    }
    EXPECT_EQ(warned.bytes(REPORT_CHANNEL), warning);
    EXPECT_EQ(warned.bytes(CONSOLE_CHANNEL), warning);
}

TEST(ReportObserver, NaNSearchWritesEveryPass) {
    MemorySink out;
    ReportObserver observer(out);
    MixState state = reference_state();
    state.MWAT = 0.0;
    state.VTOT = 0.0;
    search_equilibrium(observer, state, RAIR_VALUE);
    const std::string report = out.bytes(REPORT_CHANNEL);
    EXPECT_NE(report.find("  Iter =  1000 T =  NaN       F(T) =  NaN          \r\n"), std::string::npos);
    EXPECT_NE(report.find(" Final Temperature =  NaN           \xB0" "C\r\n"), std::string::npos);
    EXPECT_EQ(out.writes.size(), 2u * (1000 + 6));
}

}  // namespace
}  // namespace vaultmix
