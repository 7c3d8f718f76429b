// A two-variable grid as two maps over the two varied values: the final
// pressure above, the final temperature below, each coloured with contour
// lines on its colour box's tics; the cases without a final state (left
// uncoloured) and those outside the model marked where they lie.
#include <cmath>

#include "report/shortest_form.hpp"
#include "sweep/plot_parts.hpp"
#include "sweep/plot_pictures.hpp"

namespace vaultmix::sweep {
namespace {

using namespace plot_parts;

// The failed and outside cases at their place on the map, with legend
// entries when `titled` (the map's z is unused: it is seen from above).
std::string map_marks(const PlotTally& t, bool titled) {
    std::string s;
    const auto mark = [&](int kind, const char* style, const std::string& name, std::uint64_t n) {
        if (n == 0) return;
        s += "$D using 1:5:($4 == " + std::to_string(kind) + " ? 0 : NaN) with points " + style + " " +
             (titled ? "title " + plot_string(name + " (" + std::to_string(n) + ")") : std::string("notitle")) + ", ";
    };
    mark(1, "pt 6 ps 1.2 lc rgb '#d55e00'", "outside the model", t.outside);
    mark(2, "pt 2 ps 1 lw 2 lc rgb '#000000'", "not converged in 1000 passes", t.not_converged);
    mark(3, "pt 9 ps 1 lc rgb '#d55e00'", "no root from 5 to 200 °C", t.no_root);
    return s;
}

// A round step (1, 2 or 5 times a power of ten) giving 4 to 10 levels
// over the span: the contour lines fall on the colour box's tics.
double level_step(double span) {
    if (!(span > 0.0)) return 1.0;
    const double unit = std::pow(10.0, std::floor(std::log10(span / 8.0)));
    for (const double m : {1.0, 2.0, 5.0}) {
        if (span / (m * unit) <= 10.0) return m * unit;
    }
    return 10.0 * unit;
}

// The left margin leaves room for six-digit tic labels beside the y label.
constexpr double MAP_LEFT = 0.14, MAP_RIGHT = 0.80, MAP_SPLIT = 0.515, MAP_BOTTOM = 0.17;

// One map: the figure of column `z` (2 PTFIN in MPa, 3 TFIN) coloured
// between `low` and `high` on the screen, contour lines on the colour
// box's tics (white), the marks over it; the lower map carries the legend.
std::string map_panel(const PlotTally& t, int z, const Range& r, const std::string& label, double low,
                      double high) {
    const bool lower = z == 3;
    const double size = level_step(r.high - r.low);
    const std::string step = shortest_text(size);
    // The first level on a tic: a whole number of steps.
    std::string s = margins(MAP_LEFT, MAP_RIGHT, low, high) + "set cblabel " + plot_string(label) + "\nset cbrange " + range_text(r) + "\nset cbtics " +
                    step + "\nset cntrparam levels incremental " + shortest_text(std::ceil(r.low / size) * size) + ", " + step + ", " +
                    shortest_text(r.high) + "\nset colorbox vertical user origin screen " +
                    shortest_text(MAP_RIGHT + 0.02) + ", screen " + shortest_text(low) + " size screen 0.025, screen " +
                    shortest_text(high - low) + "\n";
    const std::string using_ = "using 1:5:($4 < 2 ? $" + std::to_string(z) + " : NaN)";
    std::string clauses = "$D " + using_ + " with pm3d notitle, $D " + using_ +
                          " nosurface with lines lw 1 lc rgb '#ffffff' notitle, ";
    clauses += map_marks(t, lower);
    clauses.resize(clauses.size() - 2);
    return s + "splot " + clauses + "\n";
}

}  // namespace

std::string contour_script(const PlotFrame& f, const PlotTally& t) {
    std::string s = x_axis(f, t) + "set ylabel " + plot_string(axis_label(f.group_variable)) + "\n";
    if (f.group_log && t.group_min > 0.0) s += "set logscale y\n";
    s += "set yrange [" + shortest_text(t.group_min) + ":" + shortest_text(t.group_max) + "]\n";
    s += viridis_palette() + "set view map\nset contour base\nunset clabel\nset grid front lc rgb '#d0d0d0' lw 0.5 dt 1\n"
         "set key at screen 0.5, screen 0.06 center center horizontal maxrows 1 reverse Left samplen 1 width 2\n"
         "set multiplot title TITLE\n";
    // The pressure map above, without x labels; the temperature map below.
    const std::string xlabel = "set xlabel " + plot_string(axis_label(f.x_variable)) + "\n";
    s += "set format x ''\nset xlabel ''\n" +
         map_panel(t, 2, padded(t.p_min, t.p_max, t.have_pressure), "final pressure PTFIN (MPa)", MAP_SPLIT + 0.015, TOP);
    s += "set format x '% h'\n" + xlabel +
         map_panel(t, 3, padded(t.T_min, t.T_max, t.have_pressure), "final temperature TFIN (°C)", MAP_BOTTOM,
                   MAP_SPLIT - 0.015);
    return s + "unset multiplot\n";
}

}  // namespace vaultmix::sweep
