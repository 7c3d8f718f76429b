// Solving cases of the real model for a target: the solution found, its
// row and what the summary says.
#include <gtest/gtest.h>

#include <cmath>

#include "sweep/solve.hpp"
#include "sweep/study.hpp"

namespace vaultmix::sweep {
namespace {

// examples/textbook: 50,970 m3 at 0.1013 MPa and 26.85 degrees C, 354 m3
// of saturated liquid at 15.5 MPa.
const DeckValues TEXTBOOK{50970.0, 101300.0, 26.85, 273.15, 354.0, 0.0016824, 1603802.0};
// The dry containment of 51,000 m3 with the same liquid; from about 84.4 to
// 91.2 m3 released the fits' search stops at 100 degrees C unconverged.
const DeckValues DRY{51000.0, 101300.0, 26.85, 273.15, 100.0, 0.0016824, 1603802.0};

SolveRequest request(const char* variable, const char* target, const char* within = "") {
    SolveRequest s;
    const std::string error = parse_solve_request(variable, target, within, s);
    EXPECT_EQ(error, "") << variable << " " << target;
    return s;
}

TEST(Solve, SolutionsOfTheModel) {
    DeckValues no_release = DRY;
    no_release.VPS = 0.0;
    DeckValues dry400 = DRY;
    dry400.VPS = 400.0;
    struct Case {
        const char* name;
        DeckValues base;
        SolveRequest request;
        Solution solution;
        int roots;  // sign changes seen (0 when the search did not run)
        int runs = 120;  // model runs of the search, fewer than this
    };
    const Case cases[] = {
        {"free volume for 0.45 MPa", TEXTBOOK, request("VCONT", "PTFIN=4.5e5"), Solution::exact, 1},
        {"release for 150 degrees C", TEXTBOOK, request("VPS", "TFIN=150"), Solution::exact, 1},
        {"liquid energy for a vapour pressure", TEXTBOOK, request("UPS", "PVFIN=3e5"), Solution::exact, 1},
        {"initial temperature for an air pressure", TEXTBOOK, request("TCONT", "PAFIN=1.3e5"), Solution::exact, 1},
        {"given bracket", TEXTBOOK, request("VCONT", "PTFIN=4.5e5", "1e4:1e5"), Solution::exact, 1},
        {"100 degrees C lies in the fits' band", DRY, request("VCONT", "TFIN=100"), Solution::unconverged, 1},
        // Inside the band PTFIN falls as the release grows: three volumes meet it.
        {"non-monotonic near the band", dry400, request("VCONT", "PTFIN=222775"), Solution::exact, 3},
        {"pressure beyond reach", TEXTBOOK, request("VCONT", "PTFIN=9e9"), Solution::none, 0},
        {"bracket without the root", TEXTBOOK, request("VCONT", "PTFIN=4.5e5", "1e5:2e5"), Solution::none, 0},
        // Brackets as wide as doubles go: the model has no final state below
        // about 11,500 m3 nor above about 2e303 m3, nor for UPS outside about
        // 1e4 to 5e6 J/kg.
        {"bracket from the limit to the largest doubles", TEXTBOOK, request("VCONT", "PTFIN=4.5e5", "0:1.7e308"),
         Solution::exact, 1, 200},
        {"bracket whose width overflows", TEXTBOOK, request("VCONT", "PTFIN=4.5e5", "-1e308:1e308"),
         Solution::exact, 1, 200},
        {"bracket across zero, no limit", TEXTBOOK, request("UPS", "PVFIN=3e5", "-1e308:1e308"), Solution::exact, 1,
         200},
        // The model overflows to an infinite PTFIN near 2e303 m3: no final
        // state there, neither a crossing of a far target nor a second root.
        {"overflowing figures cross no target", TEXTBOOK, request("VCONT", "PTFIN=1e25", "0:1.7e308"),
         Solution::none, 0, 200},
        {"overflowing figures are no second root", TEXTBOOK, request("VCONT", "PTFIN=4.5e5", "1e4:1.7e308"),
         Solution::exact, 1, 200},
        {"deck value on its limit", no_release, request("VPS", "TFIN=100"), Solution::none, 0},
    };
    for (const Case& c : cases) {
        const SolvedCase r = solve_case(c.base, c.request);
        EXPECT_EQ(r.solution, c.solution) << c.name;
        EXPECT_EQ(r.root.roots, c.roots) << c.name;
        EXPECT_LT(r.root.evaluations, c.runs) << c.name;
        const double out = output_of(r.result.search, c.request.output);
        if (c.solution == Solution::exact) {
            EXPECT_EQ(r.result.search.end, SearchEnd::converged) << c.name;
            EXPECT_LE(std::fabs(out - c.request.target), 1e-9 * c.request.target) << c.name;
        }
        if (c.solution != Solution::none) {
            // The row's run is the plain run of the solved deck.
            DeckValues d = c.base;
            value_of(d, c.request.variable) = r.root.x;
            EXPECT_EQ(value_of(r.deck, c.request.variable), r.root.x) << c.name;
            EXPECT_EQ(run_case(d).search.PTFIN, r.result.search.PTFIN) << c.name;
        }
        if (c.solution == Solution::unconverged) {
            EXPECT_EQ(r.result.search.end, SearchEnd::not_converged) << c.name;
            EXPECT_EQ(r.result.search.TFIN, 100.0) << c.name;
        }
    }
}

TEST(Solve, RowsAndNotes) {
    const SolveRequest pressure = request("VCONT", "PTFIN=4.5e5");
    const SolvedCase exact = solve_case(TEXTBOOK, pressure);
    const std::string end = ",1,grid:0123456789abcdef,fits\n";
    std::string row, plain;
    append_solved_row(row, pressure, exact, 0, end);
    append_row(plain, exact.deck, exact.result, 0, end);
    plain.pop_back();
    EXPECT_EQ(row, plain.substr(0, plain.rfind(',')) + ",PTFIN=450000,exact,fits\n");
    EXPECT_EQ(solve_note(pressure, TEXTBOOK, exact, ""), "");
    EXPECT_TRUE(solve_header().ends_with(",physical,case,cases,study,target,solution,properties\n")) << solve_header();

    const SolveRequest far = request("VCONT", "PTFIN=9e9");
    const SolvedCase none = solve_case(TEXTBOOK, far);
    row.clear();
    append_solved_row(row, far, none, 7, ",9," + end.substr(3));
    EXPECT_EQ(row, ",101300,26.85,273.15,354,0.0016824,1603802,,,,,,,,,7,9,grid:0123456789abcdef,PTFIN=9e+09,none,fits\n");
    const std::string why = solve_note(far, TEXTBOOK, none, "VPS = 354");
    EXPECT_EQ(why.rfind("vaultmix-sweep: VPS = 354: PTFIN=9e+09 is not reached: PTFIN goes from ", 0), 0u) << why;

    DeckValues dry400 = DRY;
    dry400.VPS = 400.0;
    const SolveRequest band = request("VCONT", "PTFIN=222775");
    const std::string several = solve_note(band, dry400, solve_case(dry400, band), "");
    EXPECT_NE(several.find("3 values of VCONT between "), std::string::npos) << several;
    EXPECT_NE(several.find("the one nearest the deck's VCONT = 51000 is given"), std::string::npos) << several;

    const SolveRequest hundred = request("VCONT", "TFIN=100");
    const std::string stuck = solve_note(hundred, DRY, solve_case(DRY, hundred), "");
    EXPECT_NE(stuck.find("stops after 1000 passes"), std::string::npos) << stuck;
}

// Out of reach above and below, by little or by far: the note names the
// figures the runs reached, whatever the target.
TEST(Solve, NotReachedNamesTheFiguresReached) {
    for (const char* target : {"PTFIN=2e6", "PTFIN=9e9", "PTFIN=1e25", "PTFIN=5e4", "PTFIN=-1e25"}) {
        const SolveRequest s = request("VCONT", target);
        const SolvedCase c = solve_case(TEXTBOOK, s);
        ASSERT_EQ(c.solution, Solution::none) << target;
        EXPECT_EQ(solve_note(s, TEXTBOOK, c, ""),
                  "vaultmix-sweep: " + target_text(s) +
                      " is not reached: PTFIN goes from 101300 to 1.70645e+06 Pa for VCONT from 11472.5 to "
                      "3.92947e+182\n");
    }
}

// A target beyond reach that reads as another unit's says what it is in
// the targets' unit.
TEST(Solve, TargetInAnotherUnitIsNamed) {
    const std::pair<const char*, const char*> cases[] = {
        {"PTFIN=0.4", "; targets are in Pa: 0.4 MPa is 400000, 0.4 bar is 40000\n"},
        {"TFIN=400", "; targets are in degrees C: 400 K is 126.85\n"},
        {"PTFIN=9e9", "3.92947e+182\n"},  // far, but in Pa: no hint
    };
    for (const auto& [target, end] : cases) {
        const SolveRequest s = request("VCONT", target);
        const SolvedCase c = solve_case(TEXTBOOK, s);
        ASSERT_EQ(c.solution, Solution::none) << target;
        EXPECT_TRUE(solve_note(s, TEXTBOOK, c, "").ends_with(end)) << solve_note(s, TEXTBOOK, c, "");
    }
}

// A final figure that steps across the target: the bracket closes on the
// step, whose converged run does not meet the target.
TEST(Solve, StepAcrossTheTargetIsNone) {
    const CaseRunner step = [](const DeckValues& d) {
        CaseResult r;
        r.search.end = SearchEnd::converged;
        r.search.PTFIN = d.VCONT < 60000.0 ? 4e5 : 5e5;
        return r;
    };
    const SolveRequest s = request("VCONT", "PTFIN=4.5e5");
    const SolvedCase c = solve_case(TEXTBOOK, s, step);
    EXPECT_EQ(c.solution, Solution::none);
    EXPECT_NEAR(c.root.x, 60000.0, 60000.0 * 2e-12);
    const std::string why = solve_note(s, TEXTBOOK, c, "");
    EXPECT_NE(why.find("PTFIN=450000 is not reached: PTFIN jumps across it at VCONT = "), std::string::npos) << why;
    std::string row;
    append_solved_row(row, s, c, 0, ",1,grid:0123456789abcdef,fits\n");
    EXPECT_EQ(row, ",101300,26.85,273.15,354,0.0016824,1603802,,,,,,,,,0,1,grid:0123456789abcdef,PTFIN=450000,none,fits\n");
}

TEST(Solve, ArgumentErrorsNameTheArgument) {
    const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
        {"VOLUME", "PTFIN=1", "", "'--solve VOLUME': expected one of VCONT"},
        {"VCONT", "", "", "'--solve VCONT' needs --target OUT=VALUE"},
        {"VCONT", "PTFIN", "", "'--target PTFIN': expected OUT=VALUE"},
        {"VCONT", "XQUAL=0.5", "", "'--target XQUAL=0.5': expected OUT=VALUE with OUT one of TFIN"},
        {"VCONT", "PTFIN=4.5 bar", "", "'--target PTFIN=4.5 bar': the value is not a number"},
        {"VCONT", "PTFIN=1", "5", "'--within 5': expected A:B"},
        {"VCONT", "PTFIN=1", "5:x", "'--within 5:x': expected A:B"},
        {"VCONT", "PTFIN=1", "5:5", "'--within 5:5': A must be below B"},
        {"VCONT", "PTFIN=1", "9:5", "'--within 9:5': A must be below B"},
    };
    for (const auto& [variable, target, within, why] : cases) {
        SolveRequest s;
        const std::string error = parse_solve_request(variable, target, within, s);
        EXPECT_NE(error.find(why), std::string::npos) << "expected '" << why << "' in: " << error;
    }
}

}  // namespace
}  // namespace vaultmix::sweep
