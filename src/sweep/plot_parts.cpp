/*
 * Shared pieces of the gnuplot scripts, each returning command text: colours from the viridis
 * table, labels with units, padded ranges, screen margins, the TITLE variable, the x axis, and
 * marks for cases without a final state. The failed-case marks pick rows of $D by the code in
 * column 4 (2 not converged, 3 no root) and end with ", ", as the other clause builders do, so
 * callers cut the last one.
 */
#include "sweep/plot_parts.hpp"

#include <algorithm>
#include <cmath>

#include "report/shortest_form.hpp"

namespace vaultmix::sweep::plot_parts {
namespace {

// viridis at 0, 0.1, ..., 1: its lightness rises evenly, so the colours stay
// apart for the common colour-vision deficiencies and in grey.
constexpr unsigned VIRIDIS[11] = {0x440154, 0x482475, 0x414487, 0x355f8d, 0x2a788e, 0x21918c,
                                  0x22a884, 0x44bf70, 0x7ad151, 0xbddf26, 0xfde725};
// Curves take the scale up to here: its light yellow end is faint on white.
constexpr double CURVE_END = 0.8;

// Six hex digits, four bits each from bit 20 down, so bits above 24 are dropped; 0x21918c gives
// "#21918c".
std::string hex(unsigned rgb) {
    const char* digits = "0123456789abcdef";
    std::string s = "#";
    for (int shift = 20; shift >= 0; shift -= 4) s += digits[(rgb >> shift) & 0xF];
    return s;
}

// Interpolates each channel linearly between neighbouring entries; k stops at 9 so t = 1 lands on
// entry 10 with f = 1. For t = 0.25: at = 2.5, k = 2, f = 0.5, halfway between entries 2 and 3,
// rounded.
unsigned viridis_at(double t) {
    const double at = std::clamp(t, 0.0, 1.0) * 10.0;
    const int k = std::min(9, static_cast<int>(at));
    const double f = at - k;
    unsigned rgb = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const double a = (VIRIDIS[k] >> shift) & 0xFF, b = (VIRIDIS[k + 1] >> shift) & 0xFF;
        rgb |= static_cast<unsigned>(std::lround(a + f * (b - a))) << shift;
    }
    return rgb;
}

}  // namespace

std::string with_unit(int variable, double value) {
    return std::string(VARIABLE_NAMES[variable]) + " = " + shortest_text(value) + " " +
           std::string(VARIABLE_UNITS[variable]);
}

std::string axis_label(int variable) {
    return std::string(VARIABLE_NAMES[variable]) + " (" + std::string(VARIABLE_UNITS[variable]) + ")";
}

// Spreads n curves evenly from 0 to CURVE_END; with fewer than two the one curve takes the scale's
// start. For n = 5, k = 4: t = 0.8, exactly entry 8.
std::string curve_colour(std::uint64_t k, std::uint64_t n) {
    const double t = n < 2 ? 0.0 : CURVE_END * static_cast<double>(k) / static_cast<double>(n - 1);
    return hex(viridis_at(t));
}

std::string viridis_palette() {
    std::string s = "set palette defined (";
    // Palette positions 0 to 10 match the table's indices; gnuplot stretches them over the
    // cbrange.
    for (int k = 0; k < 11; ++k) s += (k ? ", " : "") + std::to_string(k) + " '" + hex(VIRIDIS[k]) + "'";
    return s + ")\n";
}

// Adds 5% of the span at each end; a zero span takes a tenth of |max| (at least 1e-9) so the range
// is never empty. For min = max = 2: span 0.2, range 1.99 to 2.01. Without data the range is 0 to
// 1.
Range padded(double min, double max, bool have) {
    if (!have) return {0.0, 1.0};
    double span = max - min;
    if (span == 0.0) span = std::max(std::fabs(max) * 0.1, 1e-9);
    Range r{min - 0.05 * span, max + 0.05 * span};
    // Data that are not negative never get a negative axis end.
    if (min >= 0.0 && r.low < 0.0) r.low = 0.0;
    return r;
}

std::string margins(double left, double right, double low, double high) {
    return "set lmargin at screen " + shortest_text(left) + "\nset rmargin at screen " + shortest_text(right) +
           "\nset tmargin at screen " + shortest_text(high) + "\nset bmargin at screen " + shortest_text(low) + "\n";
}

std::string range_text(const Range& r) {
    return "[" + shortest_text(r.low) + ":" + shortest_text(r.high) + "]";
}

// TITLE joins the deck title and this line with a newline through gnuplot's string operator; a
// negative target_output adds no unit.
std::string title_variable(const PlotFrame& f, const PlotTally& t) {
    std::string line = "vaultmix-sweep: " + std::to_string(t.points) + (f.scatter ? " Monte Carlo cases" : " cases");
    if (f.solved_variable >= 0) {
        line += ", " + std::string(VARIABLE_NAMES[f.solved_variable]) + " that gives " + f.target;
        if (f.target_output == 0) line += " °C";
        if (f.target_output > 0) line += " Pa (" + shortest_text(f.target_value / 1e6) + " MPa)";
    }
    line += ", properties: " + f.properties;
    return "TITLE = " + plot_string(f.deck_title) + ".\"\\n\"." + plot_string(line) + "\n";
}

std::string x_axis(const PlotFrame& f, const PlotTally& t) {
    std::string s = "set xlabel " + plot_string(axis_label(f.x_variable)) + "\n";
    // A log axis cannot show zero or negative values, so it is asked for only when x_min is above
    // zero.
    if (f.x_log && t.x_min > 0.0) s += "set logscale x\n";
    // The x range ends at the data, not at the next round tick.
    if (t.x_min < t.x_max) {
        s += "set xrange [" + shortest_text(t.x_min) + ":" + shortest_text(t.x_max) + "]\n";
    } else {  // one x value: in the middle, a tenth either side
        // For x_min = 50: pad 5, range 45 to 55; at zero the pad is 1.
        const double pad = t.x_min != 0.0 ? std::fabs(t.x_min) * 0.1 : 1.0;
        s += "set xrange [" + shortest_text(t.x_min - pad) + ":" + shortest_text(t.x_max + pad) + "]\n";
    }
    return s;
}

std::string axis_marks(const PlotTally& t, const std::string& x, double y, bool titled, bool not_converged) {
    const std::string at = shortest_text(y);
    std::string s;
    // The not_converged flag lets a caller leave these marks out entirely.
    if (not_converged && t.not_converged > 0) {
        s += "$D using " + x + ":($4 == 2 ? " + at + " : NaN) with points pt 2 ps 1.2 lw 2 lc rgb '#000000' " +
             (titled ? "title " + plot_string("not converged in 1000 passes (" + std::to_string(t.not_converged) +
                                              ")")
                     : std::string("notitle")) +
             ", ";
    }
    if (t.no_root > 0) {
        s += "$D using " + x + ":($4 == 3 ? " + at + " : NaN) with points pt 9 ps 1.2 lc rgb '#d55e00' " +
             (titled ? "title " + plot_string("no root from 5 to 200 °C (" + std::to_string(t.no_root) +
                                              ")")
                     : std::string("notitle")) +
             ", ";
    }
    return s;
}

// Legend-only entries (NaN draws nothing) in the same styles and counts as axis_marks, for a panel
// whose marks carry no title.
std::string axis_mark_keys(const PlotTally& t, bool not_converged) {
    std::string s;
    if (not_converged && t.not_converged > 0) {
        s += "NaN with points pt 2 ps 1.2 lw 2 lc rgb '#000000' title " +
             plot_string("not converged in 1000 passes (" + std::to_string(t.not_converged) + ")") + ", ";
    }
    if (t.no_root > 0) {
        s += "NaN with points pt 9 ps 1.2 lc rgb '#d55e00' title " +
             plot_string("no root from 5 to 200 °C (" + std::to_string(t.no_root) + ")") + ", ";
    }
    return s;
}

}  // namespace vaultmix::sweep::plot_parts
