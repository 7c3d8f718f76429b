// The search end to end on decks that take each road, whole transcripts
// against the golden ones with the exit status.
#include <gtest/gtest.h>
#include <string>

#include "e2e/run_helpers.hpp"

namespace vaultmix::testing {
namespace {

// Whole transcripts, byte for byte, against an independent model of the run
// (tests/e2e/golden/reference_model.py): every estimate and residual of every
// pass, so a regrouped formula shows even where the searched lines agree.
struct Golden {
    const char* name;
    int exit_status;
};

TEST(SearchRun, EveryRoadGivesTheGoldenTranscriptAndStatus) {
    const Golden roads[] = {
        {"A", 0},   // regula falsi alone, 31 passes
        {"B", 0},   // the switch to bisection after pass 100
        {"C", 2},   // caught on the 100-degree step from pass 56 to pass 1000
        {"D", 1},   // a small containment: no root, the message alone
        {"E", 1},   // no energy released: no root
        {"N", 2},   // no water: every figure NaN for 1000 passes
        {"R1", 3},  // converged outside the model
        {"R2", 3},  // starts outside the range: warnings in the start-up
        // The first estimate falls below 5 degrees C: the pass warns four
        // times before its line and the final state twice before its block.
        {"W", 3},
    };
    const std::string golden = std::string(VAULTMIX_SOURCE_DIR) + "/tests/e2e/golden/";
    for (const Golden& g : roads) {
        SCOPED_TRACE(g.name);
        const std::string report = read_file(golden + g.name + ".out");
        const std::string console = read_file(golden + g.name + ".console");
        ASSERT_FALSE(report.empty());
        TempDir dir;
        dir.write("vaultmix.dat", read_file(golden + g.name + ".dat"));
        const RunResult r = run_vaultmix(dir.path());
        EXPECT_EQ(r.exit_status, g.exit_status);
        EXPECT_EQ(first_difference(dir.read("vaultmix.out"), report), "");
        EXPECT_EQ(first_difference(r.out, console), "");
    }
}

}  // namespace
}  // namespace vaultmix::testing
