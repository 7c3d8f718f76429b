#include "sweep/plot_script.hpp"

#include <algorithm>
#include <cmath>

#include "report/shortest_form.hpp"

namespace vaultmix::sweep {
namespace {

// Colours and point types that stay apart for the named curves.
constexpr const char* CURVE_COLOURS[PlotTally::NAMED_CURVES] = {
    "#1f77b4", "#ff7f0e", "#2ca02c", "#9467bd", "#8c564b",
    "#e377c2", "#17becf", "#7f7f7f", "#bcbd22", "#000080"};
constexpr int CURVE_POINTS[] = {7, 5, 9, 11, 13};

std::string with_unit(int variable, double value) {
    return std::string(VARIABLE_NAMES[variable]) + " = " + shortest_text(value) + " " +
           std::string(VARIABLE_UNITS[variable]);
}

std::string axis_label(int variable) {
    return std::string(VARIABLE_NAMES[variable]) + " (" + std::string(VARIABLE_UNITS[variable]) + ")";
}

// Length of the UTF-8 sequence at s[k], or 0 when none starts there.
std::size_t utf8_length(std::string_view s, std::size_t k) {
    const auto c = static_cast<unsigned char>(s[k]);
    const std::size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    if (n == 0 || k + n > s.size() || c >= 0xF5) return 0;
    for (std::size_t j = 1; j < n; ++j) {
        if ((static_cast<unsigned char>(s[k + j]) & 0xC0) != 0x80) return 0;
    }
    return n;
}

// The y position of the no-root marks and the y range, in MPa.
struct YRange {
    double low, high, mark;
};

YRange y_range(const PlotTally& t) {
    if (!t.have_pressure) {
        return {0.0, 1.0, 0.05};
    }
    double span = t.p_max - t.p_min;
    if (span == 0.0) {
        span = std::max(std::fabs(t.p_max) * 0.1, 1e-9);
    }
    const double below = t.no_root > 0 ? 0.12 : 0.05;
    return {t.p_min - below * span, t.p_max + 0.05 * span, t.p_min - 0.08 * span};
}

std::string axes_commands(const PlotFrame& f, const PlotTally& t) {
    std::string s = "set xlabel " + plot_string(axis_label(f.x_variable)) + "\n";
    if (f.solved_variable >= 0) {
        s += "set ylabel " + plot_string(axis_label(f.solved_variable)) + "\n";
    } else {
        s += "set ylabel 'final pressure PTFIN (MPa)'\n"
             "set y2label 'final temperature TFIN (°C)'\n"
             "set ytics nomirror\nset y2tics\n";
    }
    s += "set grid lc rgb '#c8c8c8' lw 0.5 dt 1\n"
         "set key outside bottom center horizontal maxrows 4 noautotitle\n";
    if (f.x_log && t.x_min > 0.0) {
        s += "set logscale x\n";
    }
    // The x range ends at the data, not at the next round tick.
    if (t.x_min < t.x_max) {
        s += "set xrange [" + shortest_text(t.x_min) + ":" + shortest_text(t.x_max) + "]\n";
    }
    const YRange y = y_range(t);
    s += "set yrange [" + shortest_text(y.low) + ":" + shortest_text(y.high) + "]\n";
    return s;
}

// A solve's curves: the solved value of the exact and unconverged cases.
std::string solved_clauses(const PlotFrame& f, const PlotTally& t) {
    const std::string y = "using 1:($4 < 3 ? $2 : NaN)";
    const std::string solved(VARIABLE_NAMES[f.solved_variable]);
    if (t.curves > PlotTally::NAMED_CURVES) {
        return "$D " + y + ":5 with linespoints pt 7 ps 0.4 lc palette title " +
               plot_string(solved + ", colour: " + axis_label(f.group_variable)) + ", ";
    }
    std::string s;
    for (std::uint64_t k = 0; k < t.curves; ++k) {
        const std::string name = f.group_variable < 0 ? solved : solved + ", " + with_unit(f.group_variable, t.group_values[k]);
        s += "$D index " + std::to_string(k) + " " + y + " with linespoints pt " + std::to_string(CURVE_POINTS[k % 5]) +
             " ps 0.6 lc rgb '" + CURVE_COLOURS[k] + "' title " + plot_string(name) + ", ";
    }
    return s;
}

// The final pressure and temperature curves of the converged cases.
std::string curve_clauses(const PlotFrame& f, const PlotTally& t) {
    const std::string ptfin = "using 1:($4 < 2 ? $2 : NaN)", tfin = "using 1:($4 < 2 ? $3 : NaN)";
    if (f.scatter) {
        return "$D " + ptfin + " with points pt 7 ps 0.5 lc rgb '#1f77b4' title 'PTFIN', "
               "$D " + tfin + " axes x1y2 with points pt 1 ps 0.5 lc rgb '#ff7f0e' title 'TFIN (right axis)', ";
    }
    if (f.solved_variable >= 0) return solved_clauses(f, t);
    std::string s;
    if (t.curves > PlotTally::NAMED_CURVES) {
        // Too many curves to name: the colour scale tells them apart.
        return "$D " + ptfin + ":5 with linespoints pt 7 ps 0.4 lc palette title " +
               plot_string("PTFIN, colour: " + axis_label(f.group_variable)) + ", $D " + tfin +
               ":5 axes x1y2 with lines dt 2 lc palette title 'TFIN (right axis, dashed)', ";
    }
    // Pressures first, then the temperatures under one neutral legend entry.
    std::string temperatures = "NaN with lines dt 2 lc rgb '#404040' title 'TFIN (right axis, dashed)', ";
    for (std::uint64_t k = 0; k < t.curves; ++k) {
        const std::string index = "$D index " + std::to_string(k) + " ";
        const std::string colour = std::string(" lc rgb '") + CURVE_COLOURS[k] + "'";
        const std::string name = f.group_variable < 0 ? "PTFIN" : "PTFIN, " + with_unit(f.group_variable, t.group_values[k]);
        s += index + ptfin + " with linespoints pt " + std::to_string(CURVE_POINTS[k % 5]) + " ps 0.6" + colour +
             " title " + plot_string(name) + ", ";
        temperatures += index + tfin + " axes x1y2 with lines dt 2" + colour + ", ";
    }
    return s + temperatures;
}

// The cases outside the model, not converged or without a root, each kind
// with its legend entry (only when it occurs).
std::string mark_clauses(const PlotFrame& f, const PlotTally& t) {
    std::string s;
    if (f.solved_variable >= 0) {
        if (t.not_converged > 0) {
            s += "$D using 1:($4 == 2 ? $2 : NaN) with points pt 6 ps 1.8 lc rgb 'red' title " +
                 plot_string("unconverged: its run stops after 1000 passes (" + std::to_string(t.not_converged) +
                             ")") + ", ";
        }
        if (t.no_root > 0) {
            s += "$D using 1:($4 == 3 ? " + shortest_text(y_range(t).mark) +
                 " : NaN) with points pt 9 ps 1.2 lc rgb '#d95f02' title " +
                 plot_string("target not reached (" + std::to_string(t.no_root) + ")") + ", ";
        }
        return s;
    }
    if (t.outside > 0) {
        s += "$D using 1:($4 == 1 ? $2 : NaN) with points pt 6 ps 1.8 lc rgb 'red' title " +
             plot_string("outside the model (" + std::to_string(t.outside) + ")") + ", ";
    }
    if (t.not_converged > 0) {
        s += "$D using 1:($4 == 2 ? $2 : NaN) with points pt 2 ps 1.4 lw 2 lc rgb 'black' title " +
             plot_string("not converged in 1000 passes (" + std::to_string(t.not_converged) + "), at the last trial") +
             ", ";
    }
    if (t.no_root > 0) {
        s += "$D using 1:($4 == 3 ? " + shortest_text(y_range(t).mark) +
             " : NaN) with points pt 9 ps 1.2 lc rgb '#d95f02' title " +
             plot_string("no root from 5 to 200 °C (" + std::to_string(t.no_root) + "), no final state") + ", ";
    }
    return s;
}

}  // namespace

std::string_view plot_terminal(std::string_view file) {
    const std::size_t dot = file.rfind('.');
    if (dot == std::string_view::npos || file.size() - dot != 4 || file.find('/', dot) != std::string_view::npos) {
        return "";
    }
    std::string ext(file.substr(dot + 1));
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ext == "svg" ? "svg" : ext == "png" ? "pngcairo" : ext == "pdf" ? "pdfcairo" : "";
}

PlotFrame plot_frame(const Study& study, std::string deck_title, std::string properties) {
    PlotFrame f;
    f.scatter = study.monte_carlo();
    f.x_variable = f.scatter ? study.draws[0].variable : study.axes[0].variable;
    f.x_log = !f.scatter && study.axes[0].logarithmic;
    if (!f.scatter && study.axes.size() == 2) {
        f.group_variable = study.axes[1].variable;
        f.group_log = study.axes[1].logarithmic;
    }
    f.deck_title = std::move(deck_title);
    f.properties = std::move(properties);
    return f;
}

PlotPoint plot_point(const PlotFrame& f, const DeckValues& d, SearchEnd end, double TFIN, double PTFIN,
                     bool physical) {
    PlotPoint p;
    p.x = value_of(d, f.x_variable);
    p.group = f.group_variable >= 0 ? value_of(d, f.group_variable) : 0.0;
    p.end = end;
    p.TFIN = TFIN;
    p.PTFIN = PTFIN;
    p.physical = physical;
    return p;
}

void PlotTally::add(const PlotFrame& f, const PlotPoint& p, std::string& data) {
    const bool new_curve = points == 0 || (f.group_variable >= 0 && !f.scatter && p.group != group_values.back());
    if (points == 0) {
        x_min = x_max = p.x;
        group_min = group_max = p.group;
    }
    if (new_curve) {
        if (points > 0) data += "\n\n";
        ++curves;
        if (group_values.size() <= NAMED_CURVES) group_values.push_back(p.group);
        else group_values.back() = p.group;  // the last entry follows the current curve
    }
    ++points;
    x_min = std::min(x_min, p.x);
    x_max = std::max(x_max, p.x);
    group_min = std::min(group_min, p.group);
    group_max = std::max(group_max, p.group);
    const int kind = p.end == SearchEnd::no_root ? 3
                     : p.end == SearchEnd::not_converged ? 2
                     : p.physical ? 0 : 1;
    no_root += kind == 3;
    not_converged += kind == 2;
    outside += kind == 1;
    const double MPa = f.solved_variable >= 0 ? p.solved : p.PTFIN / 1e6;
    if (kind != 3 && std::isfinite(MPa)) {
        p_min = have_pressure ? std::min(p_min, MPa) : MPa;
        p_max = have_pressure ? std::max(p_max, MPa) : MPa;
        have_pressure = true;
    }
    append_shortest(data, p.x);
    data += ' ';
    if (kind == 3) {
        data += "NaN NaN 3 ";
    } else {
        append_shortest(data, MPa);
        data += ' ';
        append_shortest(data, p.TFIN);
        data += kind == 0 ? " 0 " : kind == 1 ? " 1 " : " 2 ";
    }
    append_shortest(data, p.group);
    data += '\n';
}

std::string plot_preamble(std::string_view terminal) {
    const std::string size = terminal == "svg"        ? "size 900,600 dynamic font 'sans,12' background '#ffffff'"
                             : terminal == "pngcairo" ? "size 1200,800 font 'sans,11' background '#ffffff'"
                                                      : "size 9in,6in font 'sans,10'";
    return "set encoding utf8\nset terminal " + std::string(terminal) + " noenhanced " + size +
           "\nset output\n$D << EOD\n";
}

std::string plot_script(const PlotFrame& f, const PlotTally& t) {
    std::string s = "EOD\nset title " + plot_string(f.deck_title) + ".\"\\n\"." +
                    plot_string("vaultmix-sweep: " + std::to_string(t.points) +
                                (f.scatter ? " Monte Carlo cases" : " cases") +
                                (f.solved_variable >= 0 ? ", " + std::string(VARIABLE_NAMES[f.solved_variable]) +
                                                              " that gives " + f.target
                                                        : std::string()) +
                                ", properties: " + f.properties) +
                    "\n";
    s += axes_commands(f, t);
    if (t.points == 0) {
        return s + "set label 1 'no cases to draw' at graph 0.5, 0.5 center\nset xrange [0:1]\nset y2range [0:1]\n"
                   "plot NaN notitle\n";
    }
    if (!f.scatter && t.curves > PlotTally::NAMED_CURVES) {
        s += "set cblabel " + plot_string(axis_label(f.group_variable)) + "\nset cbrange [" +
             shortest_text(t.group_min) + ":" + shortest_text(t.group_max) + "]\nset palette rgb 33,13,10\n"
             "set colorbox vertical user origin screen 0.9, graph 0.1 size screen 0.015, graph 0.8\n"
             "set rmargin at screen 0.78\n";
        if (f.group_log && t.group_min > 0.0) s += "set logscale cb\n";
    }
    std::string clauses;
    const std::uint64_t unplotted = t.no_root + (f.solved_variable >= 0 ? 0 : t.not_converged);
    if (t.points > unplotted) clauses += curve_clauses(f, t);
    clauses += mark_clauses(f, t);
    clauses.resize(clauses.size() - 2);  // the last ", "
    return s + "plot " + clauses + "\n";
}

std::string plot_string(std::string_view text, std::size_t limit) {
    std::string q = "'";
    std::size_t shown = 0;
    for (std::size_t k = 0; k < text.size(); ++shown) {
        if (shown == limit) {
            q += "...";
            break;
        }
        const auto c = static_cast<unsigned char>(text[k]);
        if (c < 0x20 || c == 0x7F) {
            q += '?';
            ++k;
        } else if (c < 0x80) {
            q += static_cast<char>(c);
            if (c == '\'') q += '\'';  // a quote inside single quotes is doubled
            ++k;
        } else if (const std::size_t n = utf8_length(text, k); n > 0) {
            q.append(text.substr(k, n));
            k += n;
        } else {  // a Latin-1 byte, such as the degree sign of this program's reports
            q += static_cast<char>(0xC0 | (c >> 6));
            q += static_cast<char>(0x80 | (c & 0x3F));
            ++k;
        }
    }
    return q + "'";
}

}  // namespace vaultmix::sweep
