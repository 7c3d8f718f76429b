// A Monte Carlo study's picture: on the left the empirical distribution of
// the final pressure with the summary's median and upper bound; on the
// right the final pressure (above) and temperature (below) against the drawn
// value that drives the final pressure most. The scatter panels show every
// scatter_stride()-th case and the distribution's line as many steps, so
// that a large study's file stays small.
#include <algorithm>
#include <charconv>

#include "report/shortest_form.hpp"
#include "sweep/figures.hpp"
#include "sweep/plot_parts.hpp"
#include "sweep/plot_pictures.hpp"

namespace vaultmix::sweep {
namespace {

using namespace plot_parts;

constexpr double CDF_RIGHT = 0.45, SCATTER_LEFT = 0.57, SCATTER_RIGHT = 0.97, SPLIT = 0.49;
constexpr const char* MEDIAN_COLOUR = "#21918c";
constexpr const char* BOUND_COLOUR = "#d55e00";

// A vertical (or horizontal) line across the panel at `v` in MPa.
std::string line_at(int tag, double v, const char* colour, bool vertical) {
    const std::string at = shortest_text(v / 1e6);
    const std::string ends = vertical ? "from " + at + ", graph 0 to " + at + ", graph 1"
                                      : "from graph 0, first " + at + " to graph 1, first " + at;
    return "set arrow " + std::to_string(tag) + " " + ends + " nohead front lw 1.5 dt 2 lc rgb '" + colour + "'\n";
}

// A share as its tic's label: 6 significant digits at most ("0.025", not
// the rounded 0.025000000000000022).
std::string share_label(double share) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, share, std::chars_format::general, 6).ptr;
    return plot_string(std::string(text, end));
}

// The distribution: the share of all cases at or below each final
// pressure (a case without one inside the model is above every value).
std::string cdf_panel(const PlotTally& t, const PlotMarks& m, std::uint64_t stride) {
    const std::string K = std::to_string(stride), low = shortest_text(t.p_min);
    // A case without a final pressure inside the model adds nothing (at the
    // lowest pressure: a gap in the data would restart the sum).
    // The ranges first: the table's plot then has no empty range to warn of.
    std::string s = "set xrange " + range_text(padded(t.p_min, t.p_max, t.have_pressure)) +
                    "\nset yrange [0:1.02]\nset table $CDF\nplot $D using ($4 == 0 ? $2 : " + low + "):($4 == 0 ? 1.0/" +
                    std::to_string(t.points) + " : 0) smooth cumulative\nunset table\n"
                    "set yrange [*:*]\nstats $CDF using 1 nooutput\nset yrange [0:1.02]\n"  // stats counts in the y range
                    "LAST = " + K + " * int((STATS_records - 1) / " + K + ")\n";
    s += "set multiplot title TITLE\n" + margins(LEFT, CDF_RIGHT, BOTTOM, TOP) +
         "set xlabel 'final pressure PTFIN (MPa)'\nset ylabel 'share of the cases at or below'\n"
         "set ytics 0.1\nset key top left Left reverse samplen 2\n"
         "set style textbox opaque noborder\n";
    const std::uint64_t inside = t.points - t.no_root - t.not_converged - t.outside;
    std::string clauses = "$CDF every " + K + " using 1:2 with steps lw 2 lc rgb '#3b528b' title " +
                          plot_string("PTFIN, " + std::to_string(inside) + " cases inside the model") +
                          ", $CDF every ::LAST using 1:2 with steps lw 2 lc rgb '#3b528b' notitle, ";
    if (m.has_median) {
        // The summary's median is over the cases inside the model; the line
        // above counts every case.
        const std::string median = inside < t.points ? "median inside the model " : "median ";
        s += line_at(1, m.PTFIN_median, MEDIAN_COLOUR, true) + "set label 1 " +
             plot_string(median + mpa(m.PTFIN_median)) + " at " +
             shortest_text(m.PTFIN_median / 1e6) + ", graph 0.02 left rotate by 90 offset -0.8, 0 back\n";
    }
    if (m.has_bound) {
        // A tic at the share the bound lies beyond with the stated
        // confidence (at each end of a two-sided bound).
        const std::string words = m.bound_label.substr(0, m.bound_label.find(" ("));
        s += "set ytics add (" + share_label(m.bound_share) + " " + shortest_text(m.bound_share) +
             ")\n" + line_at(2, m.PTFIN_bound, BOUND_COLOUR, true) + "set label 2 " +
             plot_string(words + (m.has_lower_end ? " " + mpa(m.PTFIN_lower_end) + " to " : " ") +
                         mpa(m.PTFIN_bound)) +
             " at " + shortest_text(m.PTFIN_bound / 1e6) + ", graph 0.02 left rotate by 90 offset -0.8, 0 back\n";
        if (m.has_lower_end) {
            s += "set ytics add (" + share_label(m.lower_share) + " " + shortest_text(m.lower_share) +
                 ")\n" + line_at(3, m.PTFIN_lower_end, BOUND_COLOUR, true);
        }
    }
    clauses += axis_mark_keys(t);
    if (t.outside > 0) {
        clauses += "NaN with points pt 6 ps 1.2 lc rgb '" + std::string(BOUND_COLOUR) + "' title " +
                   "'outside the model or a', NaN lt -3 title " +
                   plot_string("slip in the deck (" + std::to_string(t.outside) + ")") + ", ";
    }
    clauses.resize(clauses.size() - 2);
    return s + "plot " + clauses + "\nunset arrow\nunset label\nset ytics autofreq\n";
}

// The final figure of column `y` (2 PTFIN, 3 TFIN) against the driving
// value in column `x`; failed cases on the x axis.
std::string scatter_clauses(const PlotTally& t, const std::string& x, int y, double mark, std::uint64_t stride) {
    const std::string every = "every " + std::to_string(stride) + " ";
    const char* colour = y == 2 ? "#3b528b" : "#21918c";
    std::string s = "$D " + every + "using " + x + ":($4 < 2 ? $" + std::to_string(y) +
                    " : NaN) with points pt 7 ps 0.35 lc rgb '" + colour + "' notitle, ";
    if (t.outside > 0) {
        s += "$D using " + x + ":($4 == 1 ? $" + std::to_string(y) + " : NaN) with points pt 6 ps 1.2 lc rgb '" +
             BOUND_COLOUR + "' " + "notitle, ";
    }
    s += axis_marks(t, x, mark, false);
    s.resize(s.size() - 2);
    return s;
}

// The x axis of the scatter panels: the driving value's column, label
// and range (the x column itself when the frame names no drawn value).
struct DriverAxis {
    std::string column;
    int variable = 0;
    Range range;
    bool driver = false;  // the summary named it
};

DriverAxis driver_axis(const PlotFrame& f, const PlotTally& t, const PlotMarks& m) {
    const std::size_t drawn = std::min(f.varied.size(), t.varied_min.size());
    if (drawn == 0) return {"1", f.x_variable, padded(t.x_min, t.x_max, t.points > 0)};
    const bool named = m.driver >= 0 && static_cast<std::size_t>(m.driver) < drawn;
    const std::size_t k = named ? static_cast<std::size_t>(m.driver) : 0;
    return {"(column(" + std::to_string(6 + k) + "))", f.varied[k], padded(t.varied_min[k], t.varied_max[k], t.points > 0),
            named};
}

std::string driver_label(const DriverAxis& d, std::uint64_t stride, std::uint64_t points) {
    std::string label = plot_string(axis_label(d.variable) + (d.driver ? ", the drawn value that drives PTFIN most" : ""));
    if (stride > 1) {
        label += ".\"\\n\"." + plot_string("(1 case in " + std::to_string(stride) + " of the " + std::to_string(points) +
                                           " shown)");
    }
    return "set xlabel " + label + "\n";
}

}  // namespace

std::string monte_carlo_script(const PlotFrame& f, const PlotTally& t, const PlotMarks& m) {
    const std::uint64_t stride = scatter_stride(t.points);
    const DriverAxis driver = driver_axis(f, t, m);
    const std::string& x = driver.column;
    const Range p = padded(t.p_min, t.p_max, t.have_pressure), T = padded(t.T_min, t.T_max, t.have_pressure);
    std::string s = "set grid lc rgb '#d0d0d0' lw 0.5 dt 1\n" + cdf_panel(t, m, stride);
    s += "set xrange " + range_text(driver.range) + "\n";
    s += margins(SCATTER_LEFT, SCATTER_RIGHT, SPLIT + 0.03, TOP) + "set format x ''\nset xlabel ''\n"
         "set ylabel 'final pressure PTFIN (MPa)'\nset yrange " + range_text(p) + "\nunset key\n";
    if (m.has_median) s += line_at(1, m.PTFIN_median, MEDIAN_COLOUR, false);
    if (m.has_bound) s += line_at(2, m.PTFIN_bound, BOUND_COLOUR, false);
    if (m.has_lower_end) s += line_at(3, m.PTFIN_lower_end, BOUND_COLOUR, false);
    s += "plot " + scatter_clauses(t, x, 2, p.axis_mark(), stride) + "\nunset arrow\n";
    s += margins(SCATTER_LEFT, SCATTER_RIGHT, BOTTOM + 0.04, SPLIT) + "set format x '% h'\n" +
         driver_label(driver, stride, t.points) + "set ylabel 'final temperature TFIN (°C)'\nset yrange " +
         range_text(T) + "\n";
    s += "plot " + scatter_clauses(t, x, 3, T.axis_mark(), stride) + "\n";
    return s + "unset multiplot\n";
}

}  // namespace vaultmix::sweep
