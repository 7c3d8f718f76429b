// vaultmix --properties: IF97 runs end to end (the same layouts, the library's
// bytes, one note on standard error), the fits run unchanged by naming it,
// and the hints that give the IF97 answer where the fits have none.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "e2e/run_helpers.hpp"
#include "model/search.hpp"
#include "report/memory_sink.hpp"
#include "run/startup.hpp"

namespace vaultmix::testing {
namespace {

const std::string NOTE =
    "vaultmix: note: saturated-water properties from IAPWS-IF97 (--properties if97), valid from 0.01 to "
    "350 degrees C\r\n";
const std::string NOT_CONVERGED = "vaultmix: error (202): equilibrium search did not converge in 1000 passes";
const std::string NO_ROOT = "vaultmix: error (201): the temperature range does not separate a root";

// The dry containment with saturated liquid at 15.5 MPa released, and the
// compact one with the same liquid.
const char* const DRY = "51000 101300 26.85 273.15";
const char* const COMPACT = "7000 100000 45 273.15";
std::string release(const char* containment, const std::string& vps) {
    return deck(containment, vps + " 1.6824E-3 1603802");
}

RunResult run_with(const TempDir& dir, std::vector<std::string> arguments) {
    RunOptions options;
    options.arguments = std::move(arguments);
    return run_vaultmix(dir.path(), options);
}

// The library's start-up and search on a deck's values under IF97.
struct Library {
    MemorySink sink;
    SearchResult result;
};
Library library(const DeckValues& d) {
    Library lib;
    MixState state;
    state.properties = PropertySet::if97;
    lib.result = search_equilibrium(lib.sink, state, start_up(lib.sink, d, state));
    return lib;
}

TEST(Properties, If97RunsConvergeWhereTheFitsCannot) {
    const struct {
        const char* name;
        double VPS;
        double TFIN;   // degrees C
        double PTFIN;  // Pa
    } cases[] = {
        {"inside the fits' band below 100 degrees C", 84.4, 97.865, 2.1469e5},
        {"above 200 degrees C", 5000, 247.825, 3.9936e6},
        {"inside both ranges", 20, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        char vps[32];
        std::snprintf(vps, sizeof vps, "%.17g", c.VPS);
        dir.write("vaultmix.dat", release(DRY, vps));
        const RunResult r = run_with(dir, {"--properties", "if97"});
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.err, NOTE);
        const Library lib = library({51000, 101300, 26.85, 273.15, c.VPS, 1.6824e-3, 1603802});
        EXPECT_EQ(first_difference(dir.read("vaultmix.out"), lib.sink.bytes(REPORT_CHANNEL)), "");
        EXPECT_EQ(first_difference(r.out, lib.sink.bytes(CONSOLE_CHANNEL)), "");
        EXPECT_EQ(lib.result.end, SearchEnd::converged);
        EXPECT_NEAR(lib.result.TFIN, c.TFIN, 0.001);
        EXPECT_NEAR(lib.result.PTFIN, c.PTFIN, c.PTFIN * 1e-4);
    }
}
