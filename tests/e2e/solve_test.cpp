// vaultmix-sweep --solve end to end: the solved rows run through the real
// vaultmix give the target, across a grid and in the fits' band.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

#include "e2e/run_helpers.hpp"
#include "model/search.hpp"
#include "report/memory_sink.hpp"
#include "report/report_observer.hpp"
#include "run/channels.hpp"
#include "run/startup.hpp"

namespace vaultmix::testing {
namespace {

// The dry containment of 51,000 m3; VPS is replaced by the grid.
const std::string DRY = deck("51000.0 101300.0 26.85 273.15", "100.0 0.0016824 1603802.0");

// Runs vaultmix-sweep through the same runner as vaultmix: RunOptions::binary switches the program
// and the arguments pass through as given, so each call here carries the sweep's whole command
// line.
RunResult solve(const TempDir& dir, const std::vector<std::string>& args) {
    RunOptions o;
    o.arguments = args;
    o.binary = VAULTMIX_SWEEP_BINARY;
    return run_vaultmix(dir.path(), o);
}

// Runs vaultmix on a deck of the row's seven values: its status, and its
// final figures from the run sequence itself, whose report must equal
// vaultmix's byte for byte. Returns {TFIN, PTFIN, PVFIN, PAFIN}.
std::vector<double> round_trip(const std::vector<std::string>& c, int status) {
    TempDir dir;
    // A solve row's first seven columns are the deck's values in deck order, VCONT PCONT TCONT
    // TREFK on the first value line and VPS VSPPS UPS on the second, written as the row's text so
    // vaultmix parses exactly its digits.
    dir.write("vaultmix.dat", deck(c[0] + " " + c[1] + " " + c[2] + " " + c[3], c[4] + " " + c[5] + " " + c[6]));
    const RunResult run = run_vaultmix(dir.path());
    // The caller names the status it expects: 0 where the run converges, 2 in the fits' band,
    // where every run ends unconverged after 1000 passes.
    EXPECT_EQ(run.exit_status, status) << run.err;
    // The same strings parsed here give the in-process run sequence its start; if the CSV text did
    // not parse back to the doubles vaultmix reads, the report comparison below would fail.
    const DeckValues d{number(c[0]), number(c[1]), number(c[2]), number(c[3]),
                       number(c[4]), number(c[5]), number(c[6])};
    MemorySink sink;
    MixState state;
    // start_up must come first: it writes the initial blocks into the sink, fills state and
    // returns the air gas constant that search_equilibrium takes as its third argument.
    const double RAIR = start_up(sink, d, state);
    ReportObserver observer(sink);
    const SearchResult r = search_equilibrium(observer, state, RAIR);
    EXPECT_EQ(sink.bytes(REPORT_CHANNEL), read_file(dir.file("vaultmix.out")));
    const std::vector<double> figures{r.TFIN, r.PTFIN, r.PVFIN, r.PAFIN};
    // Columns 9 to 12 hold TFIN, PTFIN, PVFIN and PAFIN in that order; EXPECT_EQ on doubles
    // demands the printed text parse back to the searched figure bit for bit.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(number(c[9 + k]), figures[k]) << "column " << 9 + k;
    // Returned in that order so a caller picks one figure by index, as Case::figure does.
    return figures;
}

TEST(SolveRows, RoundTripThroughVaultmixMeetsTheTarget) {
    TempDir dir;
    dir.write("textbook.dat", read_file(VAULTMIX_SOURCE_DIR "/examples/textbook/vaultmix.dat"));
    dir.write("reference.dat", read_file(VAULTMIX_SOURCE_DIR "/examples/reference/vaultmix.dat"));
    struct Case {
        std::vector<std::string> args;
        int figure;  // 0 TFIN, 1 PTFIN, 2 PVFIN, 3 PAFIN
        double target;
        // Compared with columns 18 to 20 of each row joined by single spaces.
        const char* cells;  // target, solution and properties of every row
    };
    // The PCONT case adds the grid operand TCONT=10,40 and so solves two rows; the last case
    // repeats the first with --within spanning nearly every double and must give the same cells.
    const Case cases[] = {
        {{"--solve", "VCONT", "--target", "PTFIN=4.5e5", "textbook.dat"}, 1, 4.5e5, "PTFIN=450000 exact fits"},
        {{"--solve", "VPS", "--target", "TFIN=150", "textbook.dat"}, 0, 150.0, "TFIN=150 exact fits"},
        {{"--solve", "UPS", "--target", "PVFIN=2e5", "--within", "8e5:1.6e6", "reference.dat"}, 2, 2e5,
         "PVFIN=2e+05 exact fits"},
        {{"--solve", "PCONT", "--target", "PAFIN=1.5e5", "reference.dat", "TCONT=10,40"}, 3, 1.5e5,
         "PAFIN=150000 exact fits"},
        {{"--solve", "VSPPS", "--target", "PTFIN=4e5", "reference.dat"}, 1, 4e5, "PTFIN=4e+05 exact fits"},
        {{"--solve", "VCONT", "--target", "PTFIN=4.5e5", "--within", "-1e308:1e308", "textbook.dat"}, 1, 4.5e5,
         "PTFIN=450000 exact fits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.args[3]);
        const RunResult r = solve(dir, c.args);
        ASSERT_EQ(r.exit_status, 0) << r.err;
        const auto rows = csv_rows(r.out);
        ASSERT_GE(rows.size(), 2u);
        // A solve's CSV has 21 columns: the plain study's case, cases and study columns, then
        // target and solution, then properties last.
        EXPECT_EQ(rows[0].size(), 21u);
        EXPECT_EQ(rows[0][15] + rows[0][16] + rows[0][17] + rows[0][18] + rows[0][19] + rows[0][20],
                  "casecasesstudytargetsolutionproperties");
        for (std::size_t k = 1; k < rows.size(); ++k) {
            ASSERT_EQ(rows[k].size(), 21u);
            // Each row carries its zero-based case index and the study's case count: with two data
            // rows, "0 2" and then "1 2".
            EXPECT_EQ(rows[k][15] + " " + rows[k][16], std::to_string(k - 1) + " " + std::to_string(rows.size() - 1));
            EXPECT_EQ(rows[k][18] + " " + rows[k][19] + " " + rows[k][20], c.cells);
            const double out = round_trip(rows[k], 0)[c.figure];
            // A relative tolerance of 1e-9: for the 4.5e5 Pa target, vaultmix's result may lie at
            // most 4.5e-4 Pa from it.
            EXPECT_LE(std::fabs(out - c.target), 1e-9 * c.target) << out;
        }
        EXPECT_NE(r.err.find(" exact, 0 unconverged, 0 none"), std::string::npos) << r.err;
    }
}

// The model is unchanged when every volume scales together, so the solved
// free volume grows in proportion to the release; 100 degrees C lies in
// the fits' band, where every run stops unconverged at 100 degrees C.
TEST(SolveRows, GridOverTheReleaseAndTheFitsBand) {
    TempDir dir;
    dir.write("dry.dat", DRY);
    const RunResult pressure =
        solve(dir, {"--solve", "VCONT", "--target", "PTFIN=4.5e5", "dry.dat", "VPS=100:400:7"});
    ASSERT_EQ(pressure.exit_status, 0) << pressure.err;
    const auto rows = csv_rows(pressure.out);
    ASSERT_EQ(rows.size(), 8u);
    // VCONT over VPS of the first row; since scaling every volume together leaves the model
    // unchanged, each row must repeat this ratio to within 1e-9 of it.
    const double ratio = number(rows[1][0]) / number(rows[1][4]);
    for (std::size_t k = 1; k < rows.size(); ++k) {
        SCOPED_TRACE(rows[k][4]);
        EXPECT_EQ(rows[k][19], "exact");
        EXPECT_NEAR(number(rows[k][0]) / number(rows[k][4]), ratio, 1e-9 * ratio);
        // 4.5e-4 Pa is the same 1e-9 relative tolerance taken on the 4.5e5 Pa target.
        EXPECT_LE(std::fabs(round_trip(rows[k], 0)[1] - 4.5e5), 4.5e-4);
    }
    // rfind at position 0 returns 0 only when standard error begins with this text.
    EXPECT_EQ(pressure.err.rfind("vaultmix-sweep: 7 cases solved for VCONT at PTFIN=450000: 7 exact, 0 unconverged, "
                                 "0 none; ", 0), 0u) << pressure.err;
    // One newline in all: the summary is the only line, with no per-row message for exact
    // solutions.
    EXPECT_EQ(std::count(pressure.err.begin(), pressure.err.end(), '\n'), 1) << pressure.err;

    const RunResult band = solve(dir, {"--solve", "VCONT", "--target", "TFIN=100", "dry.dat", "VPS=100:400:4"});
    ASSERT_EQ(band.exit_status, 0) << band.err;
    const auto stuck = csv_rows(band.out);
    ASSERT_EQ(stuck.size(), 5u);
    for (std::size_t k = 1; k < stuck.size(); ++k) {
        SCOPED_TRACE(stuck[k][4]);
        // Columns 7, 8, 14 and 19 are ending, passes, physical and solution: every row solved at
        // 100 degrees C runs the full 1000 passes and is not physical.
        EXPECT_EQ(stuck[k][7] + " " + stuck[k][8] + " " + stuck[k][14] + " " + stuck[k][19],
                  "not_converged 1000 no unconverged");
        // In the band: about 84.4 to 91.2 m3 released into 51,000 m3.
        const double released = number(stuck[k][4]) / number(stuck[k][0]) * 51000.0;
        EXPECT_GT(released, 84.3);
        EXPECT_LT(released, 91.3);
        // The unconverged run still reports a final temperature of exactly 100.0, and vaultmix
        // exits 2 on it.
        EXPECT_EQ(round_trip(stuck[k], 2)[0], 100.0);
        EXPECT_NE(band.err.find("VPS = " + stuck[k][4] + ": VCONT = " + stuck[k][0] +
                                " meets TFIN=100, but its run stops after 1000 passes without convergence at "
                                "TFIN = 100 degrees C, where the saturation fits change tables\n"),
                  std::string::npos)
            << band.err;
    }
    EXPECT_NE(band.err.find("4 cases solved for VCONT at TFIN=100: 0 exact, 4 unconverged, 0 none"),
              std::string::npos);

    // IF97 has no switch: the same cases converge, and the fits' summary
    // gives each IF97 solution for comparison.
    const RunResult if97 = solve(dir, {"--properties", "if97", "--solve", "VCONT", "--target", "TFIN=100", "dry.dat",
                                       "VPS=100:400:4"});
    ASSERT_EQ(if97.exit_status, 0) << if97.err;
    const auto solved = csv_rows(if97.out);
    ASSERT_EQ(solved.size(), 5u);
    for (std::size_t k = 1; k < solved.size(); ++k) {
        SCOPED_TRACE(solved[k][4]);
        // Under IF97 the same four cases converge exactly, and column 20 names the property set.
        EXPECT_EQ(solved[k][7] + " " + solved[k][19] + " " + solved[k][20], "converged exact if97");
        // The IF97 answers are looked up in the fits run's standard error, band.err, whose summary
        // quotes the IF97 solution for each unconverged row by its VPS.
        EXPECT_NE(band.err.find("VPS = " + solved[k][4] + ": with --properties if97, VCONT = " + solved[k][0] +
                                " meets TFIN=100 (exact, "),
                  std::string::npos)
            << band.err;
    }
}

// Solves run on every thread in blocks like the plain cases: the same rows
// whatever the thread count, and slices joined equal the whole.
TEST(SolveRows, SameRowsForEveryThreadCountAndSlice) {
    TempDir dir;
    dir.write("dry.dat", DRY);
    const std::vector<std::string> study = {"--solve", "VCONT", "--target", "PTFIN=2.2e5", "dry.dat", "VPS=50:150:9",
                                            "TCONT=20,30"};
    // Options go before the study's arguments; the lambda returns the rows even when the status
    // check fails, so the comparison still shows what differs.
    auto with = [&](std::vector<std::string> options) {
        options.insert(options.end(), study.begin(), study.end());
        const RunResult r = solve(dir, options);
        EXPECT_EQ(r.exit_status, 0) << r.err;
        return r.out;
    };
    const std::string whole = with({"--threads", "1"});
    // VPS=50:150:9 with TCONT=20,30 is 18 cases, so the whole CSV has 19 rows.
    EXPECT_EQ(csv_rows(whole).size(), 19u);
    EXPECT_EQ(with({"--threads", "3"}), whole);
    // Only part 1 prints the header, so the three parts concatenated in order must equal the whole
    // run.
    EXPECT_EQ(with({"--part", "1/3"}) + with({"--part", "2/3"}) + with({"--part", "3/3"}), whole);
}

TEST(SolvePlot, SolvedValueAgainstTheGridVariable) {
    if (!has_gnuplot()) GTEST_SKIP() << "gnuplot not installed (Debian package gnuplot-nox)";
    TempDir dir;
    dir.write("dry.dat", DRY);
    const RunResult r = solve(dir, {"--plot", "band.svg", "--solve", "VCONT", "--target", "TFIN=100", "dry.dat",
                                    "VPS=100:400:4", "TCONT=20,30"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    const std::string svg = dir.read("band.svg");
    for (const char* text : {"<svg", "VCONT that gives TFIN=100", "VPS (m3)", "VCONT (m3)", "TCONT = 30",
                             "unconverged", "</svg>"}) {
        EXPECT_NE(svg.find(text), std::string::npos) << text;
    }
}

// --summarize reads a plain study's parts; a solve's CSV, whole or a part
// without its header, is refused by name.
TEST(SolveArguments, SummarizeRefusesASolvesCsv) {
    TempDir dir;
    dir.write("dry.dat", DRY);
    // Both parts write solve.csv in turn; part 2 has no header, yet --summarize must still know it
    // for a solve's rows.
    for (const char* part : {"1/2", "2/2"}) {
        SCOPED_TRACE(part);
        const RunResult r = solve(dir, {"--part", part, "-o", "solve.csv", "--solve", "VCONT", "--target",
                                        "PTFIN=4.5e5", "dry.dat", "VPS=100,200"});
        ASSERT_EQ(r.exit_status, 0) << r.err;
        const RunResult s = solve(dir, {"--summarize", "solve.csv"});
        EXPECT_EQ(s.exit_status, 6) << s.err;
        EXPECT_NE(s.err.find("solve.csv line 1: a CSV of vaultmix-sweep --solve (target and solution columns)"),
                  std::string::npos) << s.err;
    }
    const RunResult mixed = solve(dir, {"--summarize", "--solve", "VCONT", "solve.csv"});
    EXPECT_EQ(mixed.exit_status, 4) << mixed.err;
    EXPECT_NE(mixed.err.find("'--solve' does not go with '--summarize'"), std::string::npos) << mixed.err;
}

TEST(SolveArguments, UsageErrorsExitFour) {
    TempDir dir;
    dir.write("dry.dat", DRY);
    // In the last case the deck does not exist, yet the malformed target is reported: arguments
    // are checked before the deck is opened.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--target", "PTFIN=1", "dry.dat", "VPS=1"}, "'--target PTFIN=1' needs --solve VAR"},
        {{"--within", "1:2", "dry.dat", "VPS=1"}, "'--within 1:2' needs --solve VAR"},
        {{"--solve", "VCONT", "dry.dat"}, "needs --target OUT=VALUE"},
        {{"--solve", "VCONT", "--target", "PTFIN=1", "dry.dat", "VCONT=1,2"}, "cannot be varied too"},
        {{"--solve", "VCONT", "--target", "PTFIN=1", "--samples", "5", "dry.dat", "VPS=uniform:1:2"},
         "not --samples"},
        {{"--solve", "VCONT", "--target", "PTFIN=1", "--plot", "x.svg", "dry.dat"}, "needs a grid variable"},
        {{"--solve", "VCONT", "--target", "PTFIN=x", "missing.dat"}, "the value is not a number"},
    };
    for (const auto& [args, why] : cases) {
        const RunResult r = solve(dir, args);
        EXPECT_EQ(r.exit_status, 4) << why;
        EXPECT_NE(r.err.find(why), std::string::npos) << "expected '" << why << "' in: " << r.err;
        // A usage error writes nothing to standard output.
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
}  // namespace vaultmix::testing
