// What the study's picture shows and the gnuplot commands that draw it:
// final pressure against the first varied value (one curve per value of
// the second, or points for a Monte Carlo study), final temperature on the
// second axis, cases outside the model ringed, cases that did not converge
// or have no root marked at their x positions with legend entries of their
// own. Pure text: the Plot class feeds it to gnuplot.
#pragma once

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
    std::string deck_title;   // the deck's first title line, as read
    std::string properties;   // the property set's name, e.g. "fits"
    int solved_variable = -1; // a solve's picture: this variable's solved value is the y axis
    std::string target;       // ... and the target it meets, e.g. "PTFIN=450000"
};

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
};

PlotPoint plot_point(const PlotFrame& frame, const DeckValues& deck, SearchEnd end, double TFIN,
                     double PTFIN, bool physical);

// What the points held, gathered as they are sent: counts, ranges and the
// first curves' group values (for the legend).
struct PlotTally {
    static constexpr std::size_t NAMED_CURVES = 10;  // more are told apart by colour scale

    std::uint64_t points = 0, curves = 0, no_root = 0, not_converged = 0, outside = 0;
    double x_min = 0.0, x_max = 0.0;
    double p_min = 0.0, p_max = 0.0;  // MPa, over the cases with a final pressure (a solve: its y values)
    bool have_pressure = false;
    double group_min = 0.0, group_max = 0.0;
    std::vector<double> group_values;  // up to NAMED_CURVES + 1

    // Counts the point and appends its data line ("x PTFIN/1e6 TFIN kind
    // group"; kind 0 converged, 1 converged outside the model, 2 not
    // converged, 3 no root), after two blank lines where a new curve starts.
    // A solve's line holds the solved value in place of PTFIN/1e6.
    void add(const PlotFrame& frame, const PlotPoint& p, std::string& data);
};

// The commands before the data: terminal, output to standard output, the
// start of the data block.
std::string plot_preamble(std::string_view terminal);

// The commands after the data: end of the data block, title, labels,
// ranges and the plot command.
std::string plot_script(const PlotFrame& frame, const PlotTally& tally);

// A text as a gnuplot string expression, shown as it is: control bytes as
// '?', bytes that are not UTF-8 read as Latin-1, at most `limit` characters.
std::string plot_string(std::string_view text, std::size_t limit = 120);

}  // namespace vaultmix::sweep
