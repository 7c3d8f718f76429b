// The search end to end on decks that take each road: regula falsi alone,
// the switch to bisection, a search caught on the 100-degree step, two
// decks without a root and a deck without water.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "e2e/run_helpers.hpp"

namespace vaultmix::testing {
namespace {

const std::string CONTAINMENT = "50000.0 1.01E5 30.0 273.15";
const std::string NO_ROOT_MESSAGE =
    "\r\n\r\n The temperature range does not separate a root \r\n\r\n\r\n";

struct SearchDeck {
    const char* name;
    std::string containment, primary;
    int passes;  // 0: no root
    int exit_status;
    std::vector<std::string> report_lines;  // lines that must appear
    std::vector<std::string> final_block;   // the four value lines, or empty
};

const std::vector<SearchDeck>& search_decks() {
    static const std::vector<SearchDeck> decks = {
        {"A", CONTAINMENT, "300.0 1.3E-3 1.25E6", 31, 0,
         {"  Iter =     1 T =      68.76 F(T) =  2.0310568E+11",
          "  Iter =     2 T =     102.29 F(T) =  1.2240699E+11",
          "  Iter =    30 T =     132.37 F(T) =  2.1935425E+00",
          "  Iter =    31 T =     132.37 F(T) =  8.6822510E-01"},
         {" Final Temperature =         132.37 \xB0" "C", " Final Pressure =     4.1892452E+05 Pa",
          " Final Vapour P. =    2.8984127E+05 Pa", " Final Air P.    =    1.2908325E+05 Pa"}},
        {"B", CONTAINMENT, "300.0 1.3E-3 6.9E5", 128, 0,
         {"  Iter =   100 T =     100.08 F(T) = -7.3789517E+02",
          "  Iter =   101 T =      99.96 F(T) =  5.0129357E+09",
          "  Iter =   128 T =     100.08 F(T) =  7.3712158E-01"},
         {" Final Temperature =         100.08 \xB0" "C", " Final Pressure =     2.2051264E+05 Pa",
          " Final Vapour P. =    1.0159508E+05 Pa", " Final Air P.    =    1.1891755E+05 Pa"}},
        {"C", CONTAINMENT, "300.0 1.3E-3 6.8E5", 1000, 2,
         {"  Iter =    55 T =     100.00 F(T) =  2.6052093E+09",
          "  Iter =    56 T =     100.00 F(T) = -2.0745986E+09",
          "  Iter =  1000 T =     100.00 F(T) = -2.0745986E+09"},
         {" Final Temperature =         100.00 \xB0" "C", " Final Pressure =     2.2020898E+05 Pa",
          " Final Vapour P. =    1.0131583E+05 Pa", " Final Air P.    =    1.1889315E+05 Pa"}},
        {"D", "1000.0 1.01E5 30.0 273.15", "300.0 1.3E-3 1.25E6", 0, 1, {}, {}},
        {"E", CONTAINMENT, "300.0 1.3E-3 0", 0, 1, {}, {}},
        {"no water", "0.0 1.01E5 30.0 273.15", "0.0 1.3E-3 1.25E6", 1000, 2,
         {"  Iter =     1 T =  NaN       F(T) =  NaN          ",
          "  Iter =  1000 T =  NaN       F(T) =  NaN          "},
         {" Final Temperature =  NaN           \xB0" "C", " Final Pressure =     NaN           Pa",
          " Final Vapour P. =    NaN           Pa", " Final Air P.    =    NaN           Pa"}},
    };
    return decks;
}

TEST(SearchRun, EveryRoadOfTheSearch) {
    for (const SearchDeck& d : search_decks()) {
        SCOPED_TRACE(d.name);
        TempDir dir;
        dir.write("vaultmix.dat", deck(d.containment, d.primary));
        const RunResult r = run_vaultmix(dir.path());
        EXPECT_EQ(r.exit_status, d.exit_status);
        const std::string report = dir.read("vaultmix.out");
        const std::vector<std::string> lines = crlf_lines(report);
        const std::vector<std::string> console = crlf_lines(r.out);

        if (d.passes == 0) {
            // Seven initial blocks and the message; the console gets the
            // message alone.
            EXPECT_EQ(lines.size(), 34u);
            EXPECT_EQ(report.substr(report.size() - NO_ROOT_MESSAGE.size()), NO_ROOT_MESSAGE);
            EXPECT_EQ(r.out, NO_ROOT_MESSAGE);
            continue;
        }
        ASSERT_EQ(lines.size(), 35u + static_cast<std::size_t>(d.passes));
        ASSERT_EQ(console.size(), 6u + static_cast<std::size_t>(d.passes));
        // The console is the report's tail, byte for byte.
        ASSERT_LE(r.out.size(), report.size());
        EXPECT_EQ(report.substr(report.size() - r.out.size()), r.out);
        for (const std::string& line : d.report_lines) {
            EXPECT_NE(report.find(line + "\r\n"), std::string::npos) << line;
        }
        // Pass N is line 29 + N; the final block follows the last pass.
        EXPECT_EQ(lines[29].substr(0, 14), "  Iter =     1");
        EXPECT_EQ(lines[lines.size() - 7].substr(9, 5),
                  std::string(5 - std::to_string(d.passes).size(), ' ') + std::to_string(d.passes));
        const std::vector<std::string> final_block(lines.end() - 6, lines.end());
        EXPECT_EQ(final_block[0], "");
        EXPECT_EQ(std::vector<std::string>(final_block.begin() + 1, final_block.end() - 1), d.final_block);
        EXPECT_EQ(final_block[5], "");
    }
}

TEST(SearchRun, DeckCStaysOnTheStepFromPassFiftySix) {
    TempDir dir;
    dir.write("vaultmix.dat", deck(CONTAINMENT, "300.0 1.3E-3 6.8E5"));
    run_vaultmix(dir.path());
    const std::vector<std::string> lines = crlf_lines(dir.read("vaultmix.out"));
    ASSERT_EQ(lines.size(), 1035u);
    for (int pass = 56; pass <= 1000; ++pass) {
        EXPECT_EQ(lines[static_cast<std::size_t>(29 + pass - 1)].substr(14),
                  " T =     100.00 F(T) = -2.0745986E+09")
            << "pass " << pass;
    }
}

// Whole transcripts, byte for byte, against an independent model of the run
// (tests/e2e/golden/reference_model.py): every estimate and residual of every
// pass, so a regrouped formula shows even where the searched lines agree.
// R2 starts outside the range (warnings in the start-up); in W the first
// estimate falls below 5 degrees C, so the pass warns four times before its
// line and the final state twice before its block (a fuzzer's find).
TEST(SearchRun, WholeTranscriptsMatchTheGoldenOnes) {
    const std::string golden = std::string(VAULTMIX_SOURCE_DIR) + "/tests/e2e/golden/";
    for (const char* name : {"A", "B", "C", "R1", "R2", "W"}) {
        SCOPED_TRACE(name);
        const std::string report = read_file(golden + name + ".out");
        const std::string console = read_file(golden + name + ".console");
        ASSERT_FALSE(report.empty());
        TempDir dir;
        dir.write("vaultmix.dat", read_file(golden + name + ".dat"));
        const RunResult r = run_vaultmix(dir.path());
        EXPECT_EQ(first_difference(dir.read("vaultmix.out"), report), "");
        EXPECT_EQ(first_difference(r.out, console), "");
    }
}

}  // namespace
}  // namespace vaultmix::testing
