// What the study's picture shows and the gnuplot commands that draw it.
// A grid: final pressure above, final temperature below, against the first
// varied value, one curve per value of the second (contour maps of both
// over the two values when both have many). A Monte Carlo study: the
// distribution of the final pressure, with its median and upper bound, and
// both final figures against the drawn value that drives them. A solve:
// the solved value against the grid value, the side that meets the target
// shaded. Cases outside the model are ringed; cases without a final state
// are marked on the x axis, each kind with its own legend entry. Pure text:
// the Plot class feeds it to gnuplot.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/search.hpp"
#include "sweep/study.hpp"

namespace vaultmix::sweep {

// gnuplot's terminal for a plot file's name: "svg", "pngcairo" or
// "pdfcairo" from .svg, .png or .pdf (in either case); "" for anything else.
std::string_view plot_terminal(std::string_view file);

// What the picture is of, apart from its cases: from a live study by
// plot_frame(), or from whatever else describes one (such as a CSV).
struct PlotFrame {
    int x_variable = 0;
    bool x_log = false;       // a logarithmic x axis (drawn so when every x is positive)
    int group_variable = -1;  // one curve per value of this variable; -1: one curve
    bool group_log = false;   // the group's values are spaced logarithmically
    bool scatter = false;     // points, not curves (a Monte Carlo study)
    std::vector<int> varied;  // a Monte Carlo study: its drawn variables, in the order drawn
    bool contour = false;     // a two-variable grid drawn as a map (see CONTOUR_POINTS)
    bool x_unsorted = false;  // the x values listed out of order: each curve's lines are sorted by x
    std::string deck_title;   // the deck's first title line, as read
    std::string properties;   // the property set's name, e.g. "fits"
    int solved_variable = -1; // a solve's picture: this variable's solved value is the y axis
    std::string target;       // ... and the target it meets, e.g. "PTFIN=450000"
    int target_output = -1;   // ... the target's figure: 0 TFIN (degrees C), 1 to 3 a pressure (Pa)
    double target_value = 0.0;
};

// A two-variable grid whose axes both have at least this many values is
// drawn as contour maps of the final figures; with fewer, as curves.
inline constexpr std::uint64_t CONTOUR_POINTS = 11;

PlotFrame plot_frame(const Study& study, std::string deck_title, std::string properties);

// One case as the picture needs it.
struct PlotPoint {
    double x = 0.0;
    double group = 0.0;  // the group variable's value (0 without one)
    SearchEnd end = SearchEnd::converged;
    double PTFIN = 0.0;  // Pa; unused for no_root
    double TFIN = 0.0;   // degrees C; unused for no_root
    bool physical = true;
    double solved = 0.0; // a solve's solved value (end: converged for exact,
                         // not_converged for unconverged, no_root for none)
    std::array<double, VARIABLE_COUNT> varied{};  // a Monte Carlo case's drawn values (frame.varied)
    int rises = 0;       // a solve: +1 when the target's figure rises with the solved
                         // value at the solution, -1 when it falls, 0 unknown
};

// What only the end of a study knows, for a Monte Carlo study's picture:
// the summary's median and upper bound of the final pressure (Pa) with the
// bound's label, and the drawn value that drives the final pressure most.
struct PlotMarks {
    bool has_median = false;
    double PTFIN_median = 0;
    bool has_bound = false;
    double PTFIN_bound = 0;
    std::string bound_label;
    double bound_share = 0.95;  // the share of cases the bound lies beyond (upper) or below (lower)
    // A two-sided bound's lower end, with its share (PTFIN_bound is the upper).
    bool has_lower_end = false;
    double PTFIN_lower_end = 0;
    double lower_share = 0.025;
    int driver = -1;  // index into the varied values; -1: none, the first is drawn
};

PlotPoint plot_point(const PlotFrame& frame, const DeckValues& deck, SearchEnd end, double TFIN,
                     double PTFIN, bool physical);

// What the points held, gathered as they are sent: counts, ranges and the
// first curves' group values (for the legend).
struct PlotTally {
    static constexpr std::size_t NAMED_CURVES = 10;  // more are told apart by colour scale

    std::uint64_t points = 0, curves = 0, no_root = 0, not_converged = 0, outside = 0;
    std::uint64_t rising = 0, falling = 0;  // a solve: the cases whose figure rises or falls with the solved value
    double x_min = 0.0, x_max = 0.0;
    double p_min = 0.0, p_max = 0.0;  // MPa, over the cases with a final pressure (a solve: its y values)
    bool have_pressure = false;
    double T_min = 0.0, T_max = 0.0;  // degrees C, over the same cases
    std::array<double, VARIABLE_COUNT> varied_min{}, varied_max{};  // a Monte Carlo study's drawn values
    double group_min = 0.0, group_max = 0.0;
    std::vector<double> group_values;  // up to NAMED_CURVES + 1

    // Counts the point and appends its data line ("x PTFIN/1e6 TFIN kind
    // group"; kind 0 converged, 1 converged outside the model, 2 not
    // converged, 3 no root), after two blank lines where a new curve starts
    // (one for a contour map's next row). A solve's line holds the solved
    // value in place of PTFIN/1e6, then its `rises`; a Monte Carlo case's,
    // its drawn values.
    // With frame.x_unsorted, a curve's lines wait until the curve ends and
    // then go out sorted by x, so that its line runs from left to right.
    void add(const PlotFrame& frame, const PlotPoint& p, std::string& data);
    // Appends the waiting lines of the last curve, sorted by x.
    void flush(std::string& data);

private:
    void add_line(const PlotFrame& frame, const PlotPoint& p, std::string& data);
    std::vector<std::pair<double, std::string>> pending_;  // the current curve's lines, by x
};

// The commands before the data: terminal, output to standard output, the
// start of the data block.
std::string plot_preamble(std::string_view terminal);

// The commands after the data: end of the data block, title, labels,
// ranges and the plot commands of each panel; `marks` is read by a Monte
// Carlo study's picture alone.
std::string plot_script(const PlotFrame& frame, const PlotTally& tally, const PlotMarks& marks = {});

// A Monte Carlo study's scatter panels show every this-many-th case (by
// case index) so that the picture's file stays small: 1 up to
// SCATTER_POINTS cases.
inline constexpr std::uint64_t SCATTER_POINTS = 600;
std::uint64_t scatter_stride(std::uint64_t points);

// A text as a gnuplot string expression, shown as it is: control bytes as
// '?', bytes that are not UTF-8 read as Latin-1, at most `limit` characters.
std::string plot_string(std::string_view text, std::size_t limit = 120);

}  // namespace vaultmix::sweep
