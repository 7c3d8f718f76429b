// A grid's picture as curves: the final pressure in the upper panel, the
// final temperature in the lower, over one shared x axis; and a solve's:
// the solved value, the side that meets the target shaded.
#include "sweep/plot_pictures.hpp"

#include <algorithm>

#include "report/shortest_form.hpp"
#include "sweep/plot_parts.hpp"

namespace vaultmix::sweep {
namespace {

using namespace plot_parts;

constexpr int CURVE_POINTS[] = {7, 5, 9, 11, 13};
constexpr double SPLIT = 0.50;  // between the pressure panel (above) and the temperature panel

bool coloured_by_scale(const PlotTally& t) { return t.curves > PlotTally::NAMED_CURVES; }

// A marker every tenth of a curve's points: curves told apart in grey too.
std::string marker_interval(const PlotTally& t) {
    const std::uint64_t per_curve = t.points / (t.curves == 0 ? 1 : t.curves);
    return std::to_string(per_curve > 20 ? per_curve / 10 : 1);
}

// The curves of column `y` (2 the final pressure or solved value, 3 the
// final temperature) of the cases with a final state: named when few,
// otherwise coloured by the group value on the colour box.
std::string curves(const PlotFrame& f, const PlotTally& t, int y, const std::string& name) {
    const std::string using_ = "using 1:($4 < " + std::string(f.solved_variable >= 0 ? "3" : "2") + " ? $" +
                               std::to_string(y) + " : NaN)";
    if (coloured_by_scale(t)) {
        return "$D " + using_ + ":5 with lines lw 1.5 lc palette " +
               (y == 3 ? std::string("notitle") : "title " + plot_string(name + ", colour: " + axis_label(f.group_variable))) +
               ", ";
    }
    std::string s;
    for (std::uint64_t k = 0; k < t.curves; ++k) {
        const std::string title = y == 3 ? "notitle"
                                  : "title " + plot_string(f.group_variable < 0 ? name
                                                           : name + ", " + with_unit(f.group_variable, t.group_values[k]));
        s += "$D index " + std::to_string(k) + " " + using_ + " with linespoints lw 1.5 pt " +
             std::to_string(CURVE_POINTS[k % 5]) + " pi " + marker_interval(t) + " ps 0.8 lc rgb '" +
             curve_colour(k, t.curves) + "' " + title + ", ";
    }
    return s;
}

std::string outside_rings(const PlotTally& t, int y, bool titled) {
    if (t.outside == 0) return "";
    return "$D using 1:($4 == 1 ? $" + std::to_string(y) + " : NaN) with points pt 6 ps 1.6 lc rgb '#d55e00' " +
           (titled ? "title 'outside the model or a', NaN lt -3 title " +
                         plot_string("slip in the deck (" + std::to_string(t.outside) + ")")
                   : std::string("notitle")) + ", ";
}

std::string colour_box(const PlotFrame& f, const PlotTally& t, double low, double high) {
    std::string s = viridis_palette() + "set cblabel " + plot_string(axis_label(f.group_variable)) + "\nset cbrange [" +
                    shortest_text(t.group_min) + ":" + shortest_text(t.group_max) + "]\n" +
                    "set colorbox vertical user origin screen " + shortest_text(KEY_X + 0.02) + ", screen " +
                    shortest_text(low) + " size screen 0.02, screen " + shortest_text(high - low) + "\n";
    if (f.group_log && t.group_min > 0.0) s += "set logscale cb\n";
    return s;
}

std::string panel(double low, double high) { return margins(LEFT, RIGHT, low, high); }

// Removes the last ", " of a list of clauses.
std::string plot_of(std::string clauses) {
    if (clauses.empty()) return "plot NaN notitle\n";
    clauses.resize(clauses.size() - 2);
    return "plot " + clauses + "\n";
}

}  // namespace

std::string curves_script(const PlotFrame& f, const PlotTally& t) {
    const Range p = padded(t.p_min, t.p_max, t.have_pressure);
    const Range T = padded(t.T_min, t.T_max, t.have_pressure);
    std::string s = x_axis(f, t) + "set grid lc rgb '#d0d0d0' lw 0.5 dt 1\nset multiplot title TITLE\n";
    // The pressure panel: its x labels are the temperature panel's.
    s += panel(SPLIT + 0.02, TOP) + "set format x ''\nset xlabel ''\nset ylabel 'final pressure PTFIN (MPa)'\n"
         "set yrange " + range_text(p) + "\nset key at screen " + shortest_text(KEY_X) + ", screen " +
         shortest_text(TOP) + " left top Left reverse samplen 2 spacing 1.1\n";
    if (coloured_by_scale(t)) s += colour_box(f, t, SPLIT + 0.02, TOP) + "unset key\n";
    const std::uint64_t drawn = t.points - t.no_root - t.not_converged;
    std::string upper = drawn > 0 ? curves(f, t, 2, "PTFIN") + outside_rings(t, 2, !coloured_by_scale(t)) : "";
    s += plot_of(upper + axis_marks(t, "1", p.axis_mark(), false));
    // The temperature panel, same colours; the marks' legend beside it (the
    // rings' too when a colour box takes the upper legend's place).
    s += panel(BOTTOM, SPLIT) + "set format x '% h'\nset xlabel " + plot_string(axis_label(f.x_variable)) +
         "\nset ylabel 'final temperature TFIN (°C)'\nset yrange " + range_text(T) + "\nset key at screen " +
         shortest_text(KEY_X) + ", screen " + shortest_text(SPLIT) + " left top Left reverse samplen 1\nunset colorbox\n";
    std::string lower = drawn > 0 ? curves(f, t, 3, "TFIN") + outside_rings(t, 3, coloured_by_scale(t)) : "";
    s += plot_of(lower + axis_marks(t, "1", T.axis_mark(), true));
    return s + "unset multiplot\n";
}

namespace {

// A legend entry without a sample: the second line of the entry above it.
std::string second_line(const std::string& text) { return "NaN lt -3 title " + plot_string(text) + ", "; }

// The side of each solved curve where the target's figure is at or below
// the target: below the curve when the figure rises with the solved value
// (most cases decide), above when it falls; "" when no case tells.
std::string shading(const PlotFrame& f, const PlotTally& t, const Range& y) {
    if (t.rising == t.falling) return "";
    const bool below = t.rising > t.falling;
    const std::string limit = shortest_text(below ? y.low : y.high);
    // Where every curve's side overlaps, the fills add up to about a quarter.
    const double density = std::min(0.1, 0.3 / static_cast<double>(t.curves));
    const std::string fill = " with filledcurves fs transparent solid " + shortest_text(density) + " noborder lc rgb '";
    const std::string area = "using 1:($4 < 3 ? $2 : NaN):(" + limit + ")";
    std::string s;
    if (coloured_by_scale(t)) {
        s = "$D " + area + fill + "#808080' notitle, ";
    } else {
        for (std::uint64_t k = 0; k < t.curves; ++k) {
            s += "$D index " + std::to_string(k) + " " + area + fill + curve_colour(k, t.curves) + "' notitle, ";
        }
    }
    const bool pressure = f.target_output > 0;
    const std::string output = f.target.substr(0, f.target.find('='));
    const std::string value = pressure ? shortest_text(f.target_value / 1e6) + " MPa"
                                       : shortest_text(f.target_value) + " °C";
    return s + "NaN with filledcurves fs transparent solid 0.25 noborder lc rgb '#808080' title " + plot_string(output + " ≤ " + value + ":") + ", " +
           second_line(std::string("shaded, ") + (below ? "below" : "above") + " each curve");
}

}  // namespace

std::string solve_script(const PlotFrame& f, const PlotTally& t) {
    const Range y = padded(t.p_min, t.p_max, t.have_pressure);
    std::string s = x_axis(f, t) + "set grid lc rgb '#d0d0d0' lw 0.5 dt 1\nset title TITLE\n" + panel(BOTTOM, SINGLE_TOP) +
                    // room for a solved volume's six-digit tic labels beside the axis's label
                    "set lmargin at screen 0.13\nset ylabel " + plot_string(axis_label(f.solved_variable)) + "\nset yrange " + range_text(y) +
                    "\nset key at screen " + shortest_text(KEY_X) + ", screen " + shortest_text(SINGLE_TOP) +
                    " left top Left reverse samplen 2 spacing 1.1\n";
    if (coloured_by_scale(t)) s += colour_box(f, t, BOTTOM, 0.5);
    std::string clauses;
    if (t.points > t.no_root) {
        clauses += shading(f, t, y) + curves(f, t, 2, std::string(VARIABLE_NAMES[f.solved_variable]));
    }
    if (t.not_converged > 0) {
        clauses += "$D using 1:($4 == 2 ? $2 : NaN) with points pt 6 ps 1.8 lw 1.5 lc rgb '#d55e00' title " +
                   plot_string("unconverged (" + std::to_string(t.not_converged) + "):") + ", " +
                   second_line("its run stops after 1000 passes");
    }
    if (t.no_root > 0) {
        clauses += "$D using 1:($4 == 3 ? " + shortest_text(y.axis_mark()) +
                   " : NaN) with points pt 9 ps 1.2 lc rgb '#d55e00' title " +
                   plot_string("target not reached (" + std::to_string(t.no_root) + ")") + ", ";
    }
    return s + plot_of(clauses);
}

}  // namespace vaultmix::sweep
