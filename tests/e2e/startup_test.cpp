// Start-up end to end: the seven initial blocks of the reference deck byte
// for byte, deck layouts that must read the same, range warnings and their
// order on both channels, and a deck that makes infinities.
#include <gtest/gtest.h>
#include <string>

#include "e2e/run_helpers.hpp"

namespace vaultmix::testing {
namespace {

const std::string REFERENCE_INITIAL_BLOCKS =
    " Initial Vapour Pressure      =  4.2386535E+03 Pa\r\n"
    " Initial Vapour Density       =  3.0583577E-02 kg/m3\r\n"
    " Initial Vapour Sp. Int. En.. =  2.4164210E+06 J/kg\r\n"
    "\r\n"
    "\r\n"
    " Initial Vapour Mass      =  1.5291788E+03 kg \r\n"
    " Initial Vapour Energy    =  3.6951398E+09 J \r\n"
    "\r\n"
    "\r\n"
    " Air gas constant          =    287.061 J/(kg K) \r\n"
    " Air Cv                    =    726.939 J/(kg K) \r\n"
    "\r\n"
    "\r\n"
    " Initial Air Pressure         =  9.6761346E+04 Pa\r\n"
    " Initial Air Density          =  1.1119125E+00 kg/m3\r\n"
    "\r\n"
    "\r\n"
    " Initial Air Mass      =  5.5595624E+04 kg \r\n"
    " Initial Air Energy    =  1.2124393E+09 J \r\n"
    "\r\n"
    "\r\n"
    " Initial Liquid Mass in P.S.  =  2.3076923E+05 kg \r\n"
    " Initial Energy in P.S.       =  2.8846154E+11 J \r\n"
    "\r\n"
    "\r\n"
    " Final Air Mass in Containment    =  5.5595624E+04 kg \r\n"
    " Final Water Mass in Containment  =  2.3229841E+05 kg \r\n"
    " Final Energy in Containment      =  2.9336912E+11 J \r\n"
    "\r\n";

const std::string WARNING = "\r\n\r\n Out of property validity range \r\n\r\n\r\n";

RunResult run_deck(TempDir& dir, const std::string& text) {
    dir.write("vaultmix.dat", text);
    return run_vaultmix(dir.path());
}

TEST(StartUp, ReferenceDeckWritesTheSevenInitialBlocks) {
    TempDir dir;
    const RunResult r = run_deck(dir, reference_deck());
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    const std::string report = dir.read("vaultmix.out");
    EXPECT_EQ(report.substr(0, REFERENCE_INITIAL_BLOCKS.size()), REFERENCE_INITIAL_BLOCKS);
    // The initial blocks never reach the console.
    EXPECT_EQ(r.out.find("Initial"), std::string::npos);
}

TEST(StartUp, DeckLayoutsThatReadLikeTheReferenceDeck) {
    TempDir reference;
    run_deck(reference, reference_deck());
    const std::string expected = reference.read("vaultmix.out");
    ASSERT_FALSE(expected.empty());

    const std::string layouts[] = {
        // TREFK on its own line, with a comment after it; the skipped line
        // and the second group move down.
        "title\n50000.0 1.01E5 30.0\n273.15 initial air at 30 C\ntitle\n300.0 1.3E-3 1.25E6\n",
        // Surplus values after the last value of a group are never read.
        "title\n50000.0 1.01E5 30.0 273.15 999.0\ntitle\n300.0 1.3E-3 1.25E6 7 8 9\n",
        // CR LF line ends.
        "title\r\n50000.0 1.01E5 30.0 273.15\r\ntitle\r\n300.0 1.3E-3 1.25E6\r\n",
        // A last line without a line end, tabs and commas as separators.
        "title\n50000.0\t1.01E5,30.0 , 273.15\ntitle\n300.0 1.3E-3 1.25E6",
        // Lines far longer than one read of the deck: a title and a comment.
        std::string(200000, 'T') + "\n50000.0 1.01E5 30.0 273.15" + std::string(150000, ' ') +
            "comment\ntitle\n300.0 1.3E-3 1.25E6\n",
        // Blank lines inside a group, one value per line.
        "title\n50000.0\n\n   \n1.01E5\n30.0\n273.15\ntitle\n300.0\n1.3E-3\n1.25E6\n",
    };
    for (const std::string& text : layouts) {
        SCOPED_TRACE(text);
        TempDir dir;
        const RunResult r = run_deck(dir, text);
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(dir.read("vaultmix.out"), expected);
    }
}

TEST(StartUp, RangeWarningsBeforeAndAfterTheVapourProperties) {
    for (const char* tcont : {"2.0", "250.0"}) {
        SCOPED_TRACE(tcont);
        TempDir dir;
        const RunResult r =
            run_deck(dir, deck(std::string("50000.0 1.01E5 ") + tcont + " 273.15", "300.0 1.3E-3 1.25E6"));
        const std::string report = dir.read("vaultmix.out");
        // Report: three warnings, the vapour properties, a fourth warning,
        // then the vapour inventory.
        ASSERT_GE(report.size(), 4 * WARNING.size());
        EXPECT_EQ(report.substr(0, 3 * WARNING.size()), WARNING + WARNING + WARNING);
        const std::size_t props = 3 * WARNING.size();
        EXPECT_EQ(report.compare(props, 26, " Initial Vapour Pressure  "), 0);
        const std::size_t fourth = report.find(WARNING, props);
        EXPECT_LT(fourth, report.find(" Initial Vapour Mass"));
        // Exactly the four lines of the vapour properties between them.
        const std::vector<std::string> props_lines = crlf_lines(report.substr(props, fourth - props));
        ASSERT_EQ(props_lines.size(), 4u);
        EXPECT_EQ(props_lines[3], "");
        // Console: the four warnings, then only what the search writes.
        EXPECT_EQ(r.out.substr(0, 4 * WARNING.size()), WARNING + WARNING + WARNING + WARNING);
        EXPECT_EQ(r.out.compare(4 * WARNING.size(), 8, "  Iter ="), 0);
    }
}

TEST(StartUp, TemperaturesOnTheRangeLimitsWarnNot) {
    for (const char* tcont : {"5.0", "200.0"}) {
        SCOPED_TRACE(tcont);
        TempDir dir;
        const RunResult r =
            run_deck(dir, deck(std::string("50000.0 1.01E5 ") + tcont + " 273.15", "300.0 1.3E-3 1.25E6"));
        EXPECT_EQ(dir.read("vaultmix.out").find("validity"), std::string::npos);
        EXPECT_EQ(r.out.find("validity"), std::string::npos);
    }
}

TEST(StartUp, ZeroSpecificVolumeMakesInfinitiesAndGoesOn) {
    TempDir dir;
    run_deck(dir, deck("50000.0 1.01E5 30.0 273.15", "300.0 0.0 1.25E6"));
    const std::vector<std::string> lines = crlf_lines(dir.read("vaultmix.out"));
    ASSERT_GE(lines.size(), 29u);
    EXPECT_EQ(lines[21], " Initial Liquid Mass in P.S.  =  Infinity      kg ");
    EXPECT_EQ(lines[22], " Initial Energy in P.S.       =  Infinity      J ");
    EXPECT_EQ(lines[25], " Final Air Mass in Containment    =  5.5595624E+04 kg ");
    EXPECT_EQ(lines[26], " Final Water Mass in Containment  =  Infinity      kg ");
    EXPECT_EQ(lines[27], " Final Energy in Containment      =  Infinity      J ");
}

}  // namespace
}  // namespace vaultmix::testing
