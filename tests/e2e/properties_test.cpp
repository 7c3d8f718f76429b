// vaultmix --properties: IF97 runs end to end (the same layouts, the library's
// bytes, one note on standard error), the fits run unchanged by naming it,
// and the hints that give the IF97 answer where the fits have none.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/run_helpers.hpp"
#include "model/search.hpp"
#include "report/memory_sink.hpp"
#include "report/report_observer.hpp"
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
    ReportObserver observer(lib.sink);
    lib.result = search_equilibrium(observer, state, start_up(lib.sink, d, state));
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
        {"inside both ranges", 20, 63.746, 1.33425e5},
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

// Naming the default set changes nothing: the same bytes, status and empty
// standard error as the run without arguments.
TEST(Properties, NamingTheFitsIsTheDefaultRun) {
    const std::string decks[] = {reference_deck(), release(DRY, "84.4"), release(DRY, "5000")};
    for (const std::string& text : decks) {
        TempDir plain, named;
        plain.write("vaultmix.dat", text);
        named.write("vaultmix.dat", text);
        const RunResult a = run_vaultmix(plain.path());
        const RunResult b = run_with(named, {"--properties=fits"});
        EXPECT_EQ(b.exit_status, a.exit_status);
        EXPECT_EQ(b.out, a.out);
        EXPECT_EQ(b.err, a.err);
        EXPECT_EQ(named.read("vaultmix.out"), plain.read("vaultmix.out"));
    }
}

TEST(Properties, UnknownOrMissingSetIsAUsageError) {
    const std::vector<std::string> lines[] = {{"--properties", "steam"}, {"--properties"}, {"--properties=IF97"}};
    for (const auto& arguments : lines) {
        TempDir dir;
        const RunResult r = run_with(dir, arguments);
        EXPECT_EQ(r.exit_status, 4);
        EXPECT_NE(r.err.find("the property set must be fits or if97"), std::string::npos) << r.err;
        EXPECT_FALSE(dir.exists("vaultmix.dat"));
    }
}

// Standard error of fits runs where IF97 has an answer, line by line (each
// line starts with its words, and the hint holds the IF97 answer), and of
// runs where it adds nothing.
// A liquid's volume with steam's energy: no water, whatever the set.
const char* const NO_WATER_26 = "vaultmix: warning: VSPPS = 0.0016824 m3/kg and UPS = 2600000 J/kg describe no water";

TEST(Properties, HintsGiveTheIf97Answer) {
    const std::string switch_words =
        "vaultmix: hint: the search ended at the fits' switch at 100 degrees C: F(T) jumps from +";
    const struct {
        const char* name;
        std::string deck;
        std::vector<std::string> arguments;
        int status;
        std::vector<std::string> lines;
        std::string answer;  // "" where no line may hold one
    } cases[] = {
        {"the band's low end", release(DRY, "84.4"), {}, 2, {NOT_CONVERGED, switch_words},
         "J at 100, where the vapour-volume fit changes tables; no temperature balances the energy with "
         "the fitted properties, and the final block shows the state at the switch; with --properties if97 "
         "the equilibrium is 97.87 degrees C, 0.2147 MPa"},
        {"inside the band", release(DRY, "88"), {}, 2, {NOT_CONVERGED, switch_words},
         "with --properties if97 the equilibrium is 99.01 degrees C, 0.2190 MPa"},
        {"above 200 degrees C", release(DRY, "5000"), {}, 1,
         {NO_ROOT, "vaultmix: hint: the inventory holds more energy (UTOT = 4.7707e+12 J) than its air and "
                   "water as a mixture at 200 degrees C"},
         "; with --properties if97 the equilibrium is 247.83 degrees C, 3.9936 MPa"},
        {"colder than the fits cover", deck(DRY, "300.0 1.3E-3 0"), {}, 1,
         {NO_ROOT, "vaultmix: hint: the inventory holds less energy", "vaultmix: warning: UPS = 0 J/kg is not positive",
          "vaultmix: warning: VSPPS = 0.0013 m3/kg and UPS = 0 J/kg describe no water"},
         "; with --properties if97 the equilibrium is 3.47 degrees C, 0.0908 MPa"},
        {"too cold for both sets", deck(DRY, "300.0 1.3E-3 -1E6"), {}, 1,
         {NO_ROOT, "vaultmix: hint: the inventory holds less energy",
          "vaultmix: warning: VSPPS = 0.0013 m3/kg and UPS = -1e+06 J/kg describe no water"}, ""},
        {"an IF97 run without a root", deck("1000 101300 26.85 273.15", "300 1.6824E-3 2.6E6"),
         {"--properties", "if97"}, 1,
         {NOTE.substr(0, NOTE.size() - 2), NO_ROOT,
          "vaultmix: hint: the inventory holds more energy (UTOT = 4.6371e+11 J) than its air and water as a "
          "mixture at 350 degrees C (4.0191e+11 J): the final state would be hotter than IF97 covers",
          NO_WATER_26},
         ""},
        {"too hot for both sets", deck("1000 101300 26.85 273.15", "300 1.6824E-3 2.6E6"), {}, 1,
         {NO_ROOT, "vaultmix: hint: the inventory holds more energy", NO_WATER_26}, ""},
        {"a fits run that converges", release(DRY, "20"), {}, 0, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("vaultmix.dat", c.deck);
        const RunResult r = run_with(dir, c.arguments);
        EXPECT_EQ(r.exit_status, c.status);
        const std::vector<std::string> got = crlf_lines(r.err);
        ASSERT_EQ(got.size(), c.lines.size()) << r.err;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].substr(0, c.lines[i].size()), c.lines[i]);
        }
        if (c.answer.empty()) {
            EXPECT_EQ(r.err.find("with --properties if97"), std::string::npos) << r.err;
        } else {
            // On the hint's line, before any warning of the deck's slips.
            EXPECT_TRUE(std::any_of(got.begin(), got.end(), [&](const std::string& l) {
                return l.starts_with("vaultmix: hint: ") && l.ends_with(c.answer);
            })) << r.err;
        }
    }
}

}  // namespace
}  // namespace vaultmix::testing
