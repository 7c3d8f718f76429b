// The picture's text pieces: the format a name asks for, texts made safe
// for gnuplot's strings, the data lines with their curves and counts, and
// what each kind of picture draws: palette, panels, marks, the contour
// map's choice, a Monte Carlo study's marks and its file's size.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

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
    EXPECT_NE(s.find("TITLE = 'Deck'.\"\\n\".'vaultmix-sweep: 2 cases, properties: fits'"), std::string::npos) << s;
    EXPECT_NE(s.find("set logscale x\nset xrange [10:2000]"), std::string::npos) << s;
    for (const char* absent : {"no root", "not converged", "outside the model", "palette"}) {
        EXPECT_EQ(s.find(absent), std::string::npos) << absent;
    }
    tally.add(frame, {-5.0, 0.0, SearchEnd::no_root, 0.0, 0.0, true}, data);
    tally.add(frame, {20.0, 0.0, SearchEnd::not_converged, 2.5e5, 125.0, false}, data);
    tally.add(frame, {30.0, 0.0, SearchEnd::converged, 2.5e5, 125.0, false}, data);
    s = plot_script(frame, tally);
    EXPECT_EQ(s.find("logscale"), std::string::npos) << s;
    for (const char* present : {"'no root from 5 to 200 °C (1)'", "'not converged in 1000 passes (1)'",
                                "'slip in the deck (1)'", "set xrange [-5:2000]"}) {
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
    EXPECT_EQ(data, "100 18000 130 0 0 0\n200 36000 100 2 0 0\n300 NaN NaN 3 0 0\n");
    EXPECT_EQ(tally.p_min, 18000.0);
    EXPECT_EQ(tally.p_max, 36000.0);
    const std::string s = plot_script(frame, tally);
    for (const char* present : {"'vaultmix-sweep: 3 cases, VCONT that gives PTFIN=450000, properties: fits'",
                                "set ylabel 'VCONT (m3)'", "$D index 0 using 1:($4 < 3 ? $2 : NaN)",
                                "'unconverged (1):'", "'target not reached (1)'"}) {
        EXPECT_NE(s.find(present), std::string::npos) << present << " in:\n" << s;
    }
    for (const char* absent : {"y2", "PTFIN (MPa)", "TFIN (right axis"}) {
        EXPECT_EQ(s.find(absent), std::string::npos) << absent << " in:\n" << s;
    }
}

// The script's text after `from` up to the end of its line.
std::string line_after(const std::string& s, const std::string& from) {
    const std::size_t at = s.find(from);
    if (at == std::string::npos) return "";
    const std::size_t start = at + from.size();
    return s.substr(start, s.find('\n', start) - start);
}

// The tally and data of `points`, for the frame given.
PlotTally tally_of(const PlotFrame& frame, const std::vector<PlotPoint>& points, std::string* data = nullptr) {
    PlotTally tally;
    std::string lines;
    for (const PlotPoint& p : points) tally.add(frame, p, lines);
    if (data != nullptr) *data = lines;
    return tally;
}

// A grid's curves: viridis colours from dark to light, pressure and
// temperature in two panels of one x axis (no second y axis), and the
// cases without a final state on each panel's x axis: at a fixed height
// inside a range that stays at or above zero, never at a trial pressure.
TEST(PlotScript, GridDrawsTwoPanelsWithMarksOnTheAxis) {
    PlotFrame frame;
    frame.x_variable = 4;
    frame.group_variable = 2;
    std::vector<PlotPoint> points;
    for (double group : {10.0, 30.0, 50.0}) {
        points.push_back({100.0, group, SearchEnd::converged, 1.0e5, 30.0, true});
        points.push_back({200.0, group, SearchEnd::not_converged, 9.0e5, 99.0, true});
        points.push_back({300.0, group, SearchEnd::no_root, 0.0, 0.0, true});
        points.push_back({400.0, group, SearchEnd::converged, 2.0e5, 120.0, true});
    }
    const std::string s = plot_script(frame, tally_of(frame, points));
    for (const char* present : {"set multiplot", "'final pressure PTFIN (MPa)'", "'final temperature TFIN (°C)'",
                                "lc rgb '#440154' title 'PTFIN, TCONT = 10 °C'", "using 1:($4 < 2 ? $3 : NaN)",
                                "unset multiplot"}) {
        EXPECT_NE(s.find(present), std::string::npos) << present << " in:\n" << s;
    }
    for (const char* absent : {"y2", "x1y2", "dt 2", "rgb 33,13,10", "($4 == 2 ? $2"}) {
        EXPECT_EQ(s.find(absent), std::string::npos) << absent << " in:\n" << s;
    }
    // The pressure panel comes first, the temperature panel last.
    EXPECT_LT(s.find("PTFIN (MPa)"), s.find("TFIN (°C)"));
    // Each panel's marks sit inside its range, just above its low end,
    // which is not below zero for pressures from 0.1 to 0.2 MPa.
    std::size_t from = 0;
    for (int panel = 0; panel < 2; ++panel) {
        from = s.find("set yrange [", from);
        ASSERT_NE(from, std::string::npos);
        const double low = std::stod(s.substr(from + 12));
        const double high = std::stod(s.substr(s.find(':', from) + 1));
        for (const char* kind : {"($4 == 2 ? ", "($4 == 3 ? "}) {
            const std::size_t at = s.find(kind, from);
            ASSERT_NE(at, std::string::npos) << kind;
            const double y = std::stod(s.substr(at + 11));
            EXPECT_GE(low, 0.0);
            EXPECT_GT(y, low);
            EXPECT_LT(y, low + 0.1 * (high - low)) << kind << " in panel " << panel;
        }
        ++from;
    }
}

// More curves than the legend names: one viridis colour scale (no
// rainbow); two axes of many values each: a contour map, its rows one
// blank line apart so that gnuplot reads one surface.
TEST(PlotScript, ManyCurvesTakeTheScaleAndWideGridsAMap) {
    Study study;
    study.axes.resize(2);
    study.axes[0].variable = 4;
    study.axes[1].variable = 2;
    const std::pair<std::vector<double>, bool> sizes[] = {
        {{CONTOUR_POINTS, CONTOUR_POINTS}, true},
        {{CONTOUR_POINTS - 1, 40}, false},
        {{40, CONTOUR_POINTS - 1}, false},
    };
    for (const auto& [n, contour] : sizes) {
        study.axes[0].values.assign(static_cast<std::size_t>(n[0]), 1.0);
        study.axes[1].values.assign(static_cast<std::size_t>(n[1]), 1.0);
        EXPECT_EQ(plot_frame(study, "Deck", "fits").contour, contour) << n[0] << " by " << n[1];
    }
    PlotFrame frame;
    frame.x_variable = 4;
    frame.group_variable = 2;
    std::vector<PlotPoint> points;
    for (int g = 0; g < 12; ++g) {
        for (int x = 1; x <= 12; ++x) points.push_back({x * 10.0, g * 5.0, SearchEnd::converged, 1e5 + x * 1e4, 40.0, true});
    }
    const std::string curves = plot_script(frame, tally_of(frame, points));
    EXPECT_NE(curves.find("set palette defined (0 '#440154'"), std::string::npos) << curves;
    EXPECT_NE(curves.find("lc palette"), std::string::npos);
    EXPECT_EQ(curves.find("splot"), std::string::npos);
    frame.contour = true;
    std::string data;
    const std::string map = plot_script(frame, tally_of(frame, points, &data));
    EXPECT_EQ(data.find("\n\n\n"), std::string::npos);
    EXPECT_NE(data.find("\n\n"), std::string::npos);
    for (const char* present : {"set view map", "with pm3d", "set contour base", "set cntrparam levels incremental 0.12, 0.02, 0.2255",
                                "set cbtics 0.02", "set ylabel 'TCONT (°C)'", "set cblabel 'final pressure PTFIN (MPa)'",
                                "set cblabel 'final temperature TFIN (°C)'"}) {
        EXPECT_NE(map.find(present), std::string::npos) << present << " in:\n" << map;
    }
}

// A Monte Carlo study: every drawn value goes to gnuplot, the panels take
// the driver's column, the median and the bound are drawn with the label
// given, and the scatter thins to at most SCATTER_POINTS cases.
TEST(PlotScript, MonteCarloDrawsTheDistributionAgainstTheDriver) {
    PlotFrame frame;
    frame.scatter = true;
    frame.x_variable = 4;
    frame.varied = {4, 2};
    std::string data;
    std::vector<PlotPoint> points;
    for (int k = 0; k < 3; ++k) {
        PlotPoint p{100.0 + k, 0.0, SearchEnd::converged, 2e5 + k * 1e5, 120.0, true};
        p.varied = {100.0 + k, 30.0 - k};
        points.push_back(p);
    }
    const PlotTally tally = tally_of(frame, points, &data);
    EXPECT_EQ(data, "100 0.2 120 0 0 100 30\n101 0.3 120 0 0 101 29\n102 0.4 120 0 0 102 28\n");
    EXPECT_EQ(tally.varied_min[1], 28.0);
    EXPECT_EQ(tally.varied_max[1], 30.0);
    PlotMarks marks;
    marks.has_median = true;
    marks.PTFIN_median = 3e5;
    marks.has_bound = true;
    marks.PTFIN_bound = 4e5;
    marks.bound_label = "95/95 bound (Wilks)";
    marks.driver = 1;
    const std::string s = plot_script(frame, tally, marks);
    for (const char* present : {"smooth cumulative", "'median 0.30000 MPa'", "'95/95 bound 0.40000 MPa'",
                                "(column(7))", "TCONT (°C), the drawn value that drives PTFIN most", "set xrange [27.9:30.1]",
                                "from 0.3, graph 0 to 0.3, graph 1", "from graph 0, first 0.4 to graph 1, first 0.4"}) {
        EXPECT_NE(s.find(present), std::string::npos) << present << " in:\n" << s;
    }
    EXPECT_EQ(s.find("(column(6))"), std::string::npos);
    // Without marks: the first drawn value, no lines for what is not known.
    const std::string bare = plot_script(frame, tally);
    EXPECT_NE(bare.find("(column(6))"), std::string::npos);
    for (const char* absent : {"median", "drives PTFIN", "set arrow 1", "set arrow 2"}) {
        EXPECT_EQ(bare.find(absent), std::string::npos) << absent;
    }
    // A two-sided 90 % bound: both ends drawn, each share's tic short.
    marks.has_lower_end = true;
    marks.PTFIN_lower_end = 2e5;
    marks.bound_share = 0.5 + 0.5 * 0.9;
    marks.lower_share = 0.5 - 0.5 * 0.9;
    const std::string two = plot_script(frame, tally, marks);
    for (const char* present : {"set ytics add ('0.95' 0.95", "set ytics add ('0.05' 0.04999", "set arrow 3 from 0.2,",
                                "0.20000 MPa to 0.40000 MPa"}) {
        EXPECT_NE(two.find(present), std::string::npos) << present << " in:\n" << two;
    }
    const std::pair<std::uint64_t, std::uint64_t> strides[] = {
        {1, 1}, {SCATTER_POINTS, 1}, {SCATTER_POINTS + 1, 2}, {10'000, 17}, {100'000'000, 166'667}};
    for (const auto& [n, stride] : strides) EXPECT_EQ(scatter_stride(n), stride) << n;
}

// A solve shades the side of its curves where the figure is at or below
// the target: below when the figure rises with the solved value, above
// when it falls, nothing when no case tells; the target has its unit.
TEST(PlotScript, SolveShadesTheSideThatMeetsTheTarget) {
    PlotFrame frame;
    frame.x_variable = 4;
    frame.solved_variable = 0;
    frame.target = "PTFIN=450000";
    frame.target_output = 1;
    frame.target_value = 4.5e5;
    const std::pair<int, const char*> cases[] = {{1, "below"}, {-1, "above"}, {0, nullptr}};
    for (const auto& [rises, side] : cases) {
        std::vector<PlotPoint> points;
        for (double x : {100.0, 200.0}) {
            PlotPoint p{x, 0.0, SearchEnd::converged, 4.5e5, 130.0, true, x * 180.0};
            p.rises = rises;
            points.push_back(p);
        }
        std::string data;
        const PlotTally tally = tally_of(frame, points, &data);
        const std::string s = plot_script(frame, tally);
        EXPECT_NE(s.find("VCONT that gives PTFIN=450000 Pa (0.45 MPa)"), std::string::npos) << s;
        if (side == nullptr) {
            EXPECT_EQ(s.find("filledcurves"), std::string::npos) << s;
            continue;
        }
        EXPECT_NE(s.find(std::string("'shaded, ") + side + " each curve'"), std::string::npos) << s;
        EXPECT_NE(s.find("'PTFIN ≤ 0.45 MPa:'"), std::string::npos) << s;
        // The fill runs from the curve to the range's end on that side.
        const std::string range = line_after(s, "set yrange [");
        const std::string end = rises > 0 ? range.substr(0, range.find(':')) : range.substr(range.find(':') + 1, range.find(']') - range.find(':') - 1);
        EXPECT_NE(s.find("using 1:($4 < 3 ? $2 : NaN):(" + end + ") with filledcurves"), std::string::npos) << s;
    }
}

// A 10,000-case Monte Carlo study's SVG stays small: gnuplot renders the
// script and the file is measured.
TEST(PlotScript, LargeMonteCarloSvgStaysSmall) {
    if (std::system("command -v gnuplot >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "gnuplot not installed (Debian package gnuplot-nox)";
    }
    PlotFrame frame;
    frame.scatter = true;
    frame.x_variable = 4;
    frame.varied = {4, 2};
    frame.deck_title = "Deck";
    frame.properties = "fits";
    PlotTally tally;
    std::string script = plot_preamble("svg");
    std::uint64_t state = 12345;
    for (int k = 0; k < 10'000; ++k) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        const double u = static_cast<double>(state >> 11) / 9007199254740992.0;
        PlotPoint p{50.0 + 1950.0 * u, 0.0, k % 250 == 0 ? SearchEnd::no_root : SearchEnd::converged,
                    1.6e5 + 1.4e6 * u, 80.0 + 100.0 * u, true};
        p.varied = {p.x, 30.0 + 5.0 * (u - 0.5)};
        tally.add(frame, p, script);
    }
    PlotMarks marks;
    marks.has_median = marks.has_bound = true;
    marks.PTFIN_median = 8.6e5;
    marks.PTFIN_bound = 1.5e6;
    marks.bound_label = "95/95 upper bound (Wilks)";
    script += plot_script(frame, tally, marks);
    char dir[] = "/tmp/plot_script_test.XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string base = dir;
    std::ofstream(base + "/p.gp") << script;
    const std::string command = "gnuplot <'" + base + "/p.gp' >'" + base + "/p.svg' 2>'" + base + "/err'";
    ASSERT_EQ(std::system(command.c_str()), 0) << "gnuplot failed on the script";
    std::ifstream svg(base + "/p.svg", std::ios::binary | std::ios::ate);
    const auto size = static_cast<long long>(svg.tellg());
    EXPECT_GT(size, 20'000) << "no picture";
    EXPECT_LT(size, 250'000);  // about 200 kB: 600 points a panel and a 600-step line
    std::ifstream err(base + "/err");
    const std::string messages((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    EXPECT_EQ(messages, "");
    std::system(("rm -rf '" + base + "'").c_str());
}

}  // namespace
}  // namespace vaultmix::sweep
