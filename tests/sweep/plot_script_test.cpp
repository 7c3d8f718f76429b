// The picture's text pieces: the format a name asks for, texts made safe
// for gnuplot's strings, and the data lines with their curves and counts.
#include <gtest/gtest.h>

#include "sweep/plot_script.hpp"

namespace vaultmix::sweep {
namespace {

TEST(PlotScript, TerminalFollowsTheName) {
    const std::pair<const char*, const char*> cases[] = {
        {"p.svg", "svg"},       {"dir.x/p.png", "pngcairo"}, {"P.PDF", "pdfcairo"}, {"a.b.Svg", "svg"},
        {"p.jpg", ""},          {"p", ""},                   {"p.svgz", ""},        {"p.svg/x", ""},
        {".svg/plot", ""},      {"svg", ""},
    };
    for (const auto& [name, terminal] : cases) {
        EXPECT_EQ(plot_terminal(name), terminal) << name;
    }
}

TEST(PlotScript, StringsShowTheTextSafely) {
    const std::pair<std::string, std::string> cases[] = {
        {"Containment: 50 m3", "'Containment: 50 m3'"},
        {"it's", "'it''s'"},                               // a quote doubled
        {"a\rb\x1b[2Jc\x7f", "'a?b?[2Jc?'"},               // control bytes as marks
        {"30 \xb0" "C", "'30 \xc2\xb0" "C'"},               // a Latin-1 degree sign as UTF-8
        {"30 \xc2\xb0" "C", "'30 \xc2\xb0" "C'"},           // UTF-8 kept
        {"\xe2\x82", "'\xc3\xa2\xc2\x82'"},                 // a cut UTF-8 sequence: its bytes as Latin-1
        {"abcdef", "'abc...'"},                             // the limit
    };
    for (const auto& [text, quoted] : cases) {
        EXPECT_EQ(plot_string(text, 3 + 100 * (text != "abcdef")), quoted) << text;
    }
}

// A slice that starts inside a curve: every change of the group value starts
// a new one, two blank lines apart; counts, ranges and kinds follow the cases.
TEST(PlotScript, TallyCountsCurvesFromTheCasesGiven) {
    PlotFrame frame;
    frame.x_variable = 4;      // VPS
    frame.group_variable = 2;  // TCONT
    PlotTally tally;
    std::string data;
    const PlotPoint points[] = {
        {300.0, 10.0, SearchEnd::converged, 2.5e5, 120.0, true},
        {100.0, 30.0, SearchEnd::no_root, 0.0, 0.0, true},
        {200.0, 30.0, SearchEnd::converged, 1.5e5, 110.0, false},
        {300.0, 30.0, SearchEnd::not_converged, 3.5e5, 99.0, true},
    };
    for (const PlotPoint& p : points) tally.add(frame, p, data);
    EXPECT_EQ(data, "300 0.25 120 0 10\n\n\n100 NaN NaN 3 30\n200 0.15 110 1 30\n300 0.35 99 2 30\n");
    EXPECT_EQ(tally.points, 4u);
    EXPECT_EQ(tally.curves, 2u);
    EXPECT_EQ(tally.group_values, (std::vector<double>{10.0, 30.0}));
    EXPECT_EQ(tally.no_root + 10 * tally.not_converged + 100 * tally.outside, 111u);
    EXPECT_EQ(tally.x_min, 100.0);
    EXPECT_EQ(tally.x_max, 300.0);
    EXPECT_EQ(tally.p_min, 0.15);
    EXPECT_EQ(tally.p_max, 0.35);
    // A scatter never starts a curve.
    frame.scatter = true;
    PlotTally scatter;
    std::string lines;
    for (const PlotPoint& p : points) scatter.add(frame, p, lines);
    EXPECT_EQ(scatter.curves, 1u);
    EXPECT_EQ(lines.find("\n\n"), std::string::npos);
}

// The script names every kind of case that occurs, and only those; an axis
// asked for as logarithmic stays linear when the data cross zero.
TEST(PlotScript, ScriptMarksWhatOccurs) {
    PlotFrame frame;
    frame.x_variable = 4;
    frame.x_log = true;
    frame.deck_title = "Deck";
    frame.properties = "fits";
    PlotTally tally;
    std::string data;
    tally.add(frame, {10.0, 0.0, SearchEnd::converged, 2e5, 120.0, true}, data);
    tally.add(frame, {2000.0, 0.0, SearchEnd::converged, 3e5, 130.0, true}, data);
    std::string s = plot_script(frame, tally);
    EXPECT_NE(s.find("set title 'Deck'.\"\\n\".'vaultmix-sweep: 2 cases, properties: fits'"), std::string::npos) << s;
    EXPECT_NE(s.find("set logscale x\nset xrange [10:2000]"), std::string::npos) << s;
    for (const char* absent : {"no root", "not converged", "outside the model", "palette"}) {
        EXPECT_EQ(s.find(absent), std::string::npos) << absent;
    }
    tally.add(frame, {-5.0, 0.0, SearchEnd::no_root, 0.0, 0.0, true}, data);
    tally.add(frame, {20.0, 0.0, SearchEnd::not_converged, 2.5e5, 125.0, false}, data);
    tally.add(frame, {30.0, 0.0, SearchEnd::converged, 2.5e5, 125.0, false}, data);
    s = plot_script(frame, tally);
    EXPECT_EQ(s.find("logscale"), std::string::npos) << s;
    for (const char* present : {"'no root from 5 to 200 °C (1), no final state'",
                                "'not converged in 1000 passes (1), at the last trial'",
                                "'outside the model (1)'", "set xrange [-5:2000]"}) {
        EXPECT_NE(s.find(present), std::string::npos) << present;
    }
}

// A solve's picture: the solved value is the y value, the unconverged
// solutions stay on their curve and are ringed, the cases without a
// solution are marked below; no temperature axis.
TEST(PlotScript, SolveDrawsTheSolvedValue) {
    PlotFrame frame;
    frame.x_variable = 4;       // VPS
    frame.solved_variable = 0;  // VCONT
    frame.target = "PTFIN=450000";
    frame.deck_title = "Deck";
    frame.properties = "fits";
    PlotTally tally;
    std::string data;
    const PlotPoint points[] = {
        {100.0, 0.0, SearchEnd::converged, 4.5e5, 130.0, true, 18000.0},
        {200.0, 0.0, SearchEnd::not_converged, 3e5, 100.0, true, 36000.0},
        {300.0, 0.0, SearchEnd::no_root, 0.0, 0.0, true, 51000.0},
    };
    for (const PlotPoint& p : points) tally.add(frame, p, data);
    EXPECT_EQ(data, "100 18000 130 0 0\n200 36000 100 2 0\n300 NaN NaN 3 0\n");
    EXPECT_EQ(tally.p_min, 18000.0);
    EXPECT_EQ(tally.p_max, 36000.0);
    const std::string s = plot_script(frame, tally);
    for (const char* present : {"'vaultmix-sweep: 3 cases, VCONT that gives PTFIN=450000, properties: fits'",
                                "set ylabel 'VCONT (m3)'", "$D index 0 using 1:($4 < 3 ? $2 : NaN)",
                                "'unconverged: its run stops after 1000 passes (1)'", "'target not reached (1)'"}) {
        EXPECT_NE(s.find(present), std::string::npos) << present << " in:\n" << s;
    }
    for (const char* absent : {"y2", "PTFIN (MPa)", "TFIN (right axis"}) {
        EXPECT_EQ(s.find(absent), std::string::npos) << absent << " in:\n" << s;
    }
}

}  // namespace
}  // namespace vaultmix::sweep
