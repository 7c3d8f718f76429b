/*
 * Builds the text of a gnuplot script for a study. plot_frame reads the study once to fix what the
 * picture is of, plot_point turns each case into a point, and PlotTally::add appends each point's
 * data line while counting kinds and widening ranges. plot_preamble opens the data block before
 * the points; plot_script closes it and picks the solve, Monte Carlo, contour or curves commands,
 * which read the tally's ranges. With x_unsorted, add holds a curve's lines until the next curve
 * starts, so flush must run after the last point and before plot_script. plot_string quotes text
 * for these commands.
 */
#include "sweep/plot_script.hpp"

#include <algorithm>
#include <cmath>

#include "report/shortest_form.hpp"
#include "sweep/plot_parts.hpp"
#include "sweep/plot_pictures.hpp"

namespace vaultmix::sweep {
namespace {

// Length of the UTF-8 sequence at s[k], or 0 when none starts there.
std::size_t utf8_length(std::string_view s, std::size_t k) {
    const auto c = static_cast<unsigned char>(s[k]);
    // Lead bytes 0xF0 to 0xF4 start four bytes, 0xE0 and up three, 0xC2 and up two; continuation
    // bytes and 0xC0/0xC1 give 0. Bytes 0xF5 and up land in the three-byte branch, so the next
    // line rejects them. Example: C2 B0 gives 2.
    const std::size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    if (n == 0 || k + n > s.size() || c >= 0xF5) return 0;
    for (std::size_t j = 1; j < n; ++j) {
        if ((static_cast<unsigned char>(s[k + j]) & 0xC0) != 0x80) return 0;
    }
    return n;
}

// The range of what the points carry beyond x and the final figures.
void widen(PlotTally& t, const PlotFrame& f, const PlotPoint& p, bool first) {
    // The first point sets both ends; later points only widen them.
    for (std::size_t k = 0; k < f.varied.size() && k < p.varied.size(); ++k) {
        t.varied_min[k] = first ? p.varied[k] : std::min(t.varied_min[k], p.varied[k]);
        t.varied_max[k] = first ? p.varied[k] : std::max(t.varied_max[k], p.varied[k]);
    }
    // The comparisons add 0 or 1, so a rises of 0 counts in neither.
    t.rising += p.rises > 0;
    t.falling += p.rises < 0;
}

}  // namespace

std::string_view plot_terminal(std::string_view file) {
    const std::size_t dot = file.rfind('.');
    // Only a three-letter extension after the last dot counts, and a slash after that dot puts it
    // in a directory name: "a.b/c" gives "".
    if (dot == std::string_view::npos || file.size() - dot != 4 || file.find('/', dot) != std::string_view::npos) {
        return "";
    }
    std::string ext(file.substr(dot + 1));
    // Lowercases ASCII only, whatever the locale, so "plot.SVG" gives "svg".
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ext == "svg" ? "svg" : ext == "png" ? "pngcairo" : ext == "pdf" ? "pdfcairo" : "";
}

namespace {

// Whether an axis's values come in order, rising or falling (a range's do).
bool monotone(const GridAxis& a) {
    const bool rising = std::is_sorted(a.values.begin(), a.values.end());
    return rising || std::is_sorted(a.values.rbegin(), a.values.rend());
}

}  // namespace

PlotFrame plot_frame(const Study& study, std::string deck_title, std::string properties) {
    PlotFrame f;
    f.scatter = study.monte_carlo();
    // Indexes element 0, so a Monte Carlo study needs at least one draw and a grid at least one
    // axis.
    f.x_variable = f.scatter ? study.draws[0].variable : study.axes[0].variable;
    f.x_log = !f.scatter && study.axes[0].logarithmic;
    f.x_unsorted = !f.scatter && !monotone(study.axes[0]);
    if (!f.scatter && study.axes.size() == 2) {
        f.group_variable = study.axes[1].variable;
        f.group_log = study.axes[1].logarithmic;
        // A map needs each axis's values in order; lists out of order are drawn as curves.
        f.contour = study.axes[0].size() >= CONTOUR_POINTS && study.axes[1].size() >= CONTOUR_POINTS &&
                    monotone(study.axes[0]) && monotone(study.axes[1]);
    }
    for (const Draw& d : study.draws) f.varied.push_back(d.variable);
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
    // Bounded by both sizes, so extra drawn variables are dropped.
    for (std::size_t k = 0; k < f.varied.size() && k < p.varied.size(); ++k) p.varied[k] = value_of(d, f.varied[k]);
    return p;
}

void PlotTally::add(const PlotFrame& f, const PlotPoint& p, std::string& data) {
    if (!f.x_unsorted) {
        add_line(f, p, data);
        return;
    }
    std::string line;
    add_line(f, p, line);
    // add_line puts its separating newlines first, and only when a new curve starts; `fields`
    // counts them. The first point has none, so the first curve waits until the second starts or
    // flush runs.
    const std::size_t fields = line.find_first_not_of('\n');
    if (fields > 0) {  // a new curve: the last one goes out first
        flush(data);
        data.append(line, 0, fields);
    }
    pending_.emplace_back(p.x, line.substr(fields));
}

void PlotTally::flush(std::string& data) {
    // A stable sort keeps lines with equal x in the order they came.
    std::stable_sort(pending_.begin(), pending_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [x, line] : pending_) data += line;
    pending_.clear();
}

void PlotTally::add_line(const PlotFrame& f, const PlotPoint& p, std::string& data) {
    // The group value is compared exactly against the current curve's, which group_values.back()
    // always holds.
    const bool new_curve = points == 0 || (f.group_variable >= 0 && !f.scatter && p.group != group_values.back());
    widen(*this, f, p, points == 0);
    if (points == 0) {
        x_min = x_max = p.x;
        group_min = group_max = p.group;
    }
    if (new_curve) {
        // gnuplot reads two blank lines as a new data set and one as the next row of a grid.
        if (points > 0) data += f.contour ? "\n" : "\n\n";
        ++curves;
        // At most NAMED_CURVES + 1 entries: the first ten curves' values, then one slot that each
        // later curve overwrites. Example: the 12th curve replaces the 11th's value.
        if (group_values.size() <= NAMED_CURVES) group_values.push_back(p.group);
        else group_values.back() = p.group;  // the last entry follows the current curve
    }
    ++points;
    x_min = std::min(x_min, p.x);
    x_max = std::max(x_max, p.x);
    group_min = std::min(group_min, p.group);
    group_max = std::max(group_max, p.group);
    // The kind is also the value of the data line's fourth column.
    const int kind = p.end == SearchEnd::no_root ? 3
                     : p.end == SearchEnd::not_converged ? 2
                     : p.physical ? 0 : 1;
    no_root += kind == 3;
    not_converged += kind == 2;
    outside += kind == 1;
    // A solve's y is the solved value; otherwise Pa become MPa, e.g. 450000 gives 0.45.
    const double MPa = f.solved_variable >= 0 ? p.solved : p.PTFIN / 1e6;
    // Only finite y values from cases with a final state enter the ranges; the temperature range
    // uses the same cases.
    if (kind != 3 && std::isfinite(MPa)) {
        p_min = have_pressure ? std::min(p_min, MPa) : MPa;
        p_max = have_pressure ? std::max(p_max, MPa) : MPa;
        T_min = have_pressure ? std::min(T_min, p.TFIN) : p.TFIN;
        T_max = have_pressure ? std::max(T_max, p.TFIN) : p.TFIN;
        have_pressure = true;
    }
    append_shortest(data, p.x);
    data += ' ';
    if (kind == 3) {
        // NaN keeps the column count while gnuplot skips the y values.
        data += "NaN NaN 3 ";
    } else {
        append_shortest(data, MPa);
        data += ' ';
        append_shortest(data, p.TFIN);
        data += kind == 0 ? " 0 " : kind == 1 ? " 1 " : " 2 ";
    }
    append_shortest(data, p.group);
    for (std::size_t k = 0; k < f.varied.size() && k < p.varied.size(); ++k) {
        data += ' ';
        append_shortest(data, p.varied[k]);
    }
    if (f.solved_variable >= 0) data += p.rises > 0 ? " 1" : p.rises < 0 ? " -1" : " 0";
    data += '\n';
}

std::string plot_preamble(std::string_view terminal) {
    // noenhanced keeps gnuplot from reading characters such as _ or ^ in labels as markup.
    const std::string size = terminal == "svg"        ? "size 900,620 dynamic font 'sans,13' background '#ffffff'"
                             : terminal == "pngcairo" ? "size 1200,830 font 'sans,13' background '#ffffff'"
                                                      : "size 9in,6.2in font 'sans,12'";
    // `set output` with no name writes to standard output; `$D << EOD` opens the data block that
    // plot_script ends.
    return "set encoding utf8\nset terminal " + std::string(terminal) + " noenhanced " + size +
           "\nset output\n$D << EOD\n";
}

std::uint64_t scatter_stride(std::uint64_t points) {
    // Rounds up: 1500 points give (1500 + 599) / 600 = 3, so 500 are shown.
    return points <= SCATTER_POINTS ? 1 : (points + SCATTER_POINTS - 1) / SCATTER_POINTS;
}

std::string plot_script(const PlotFrame& f, const PlotTally& t, const PlotMarks& marks) {
    std::string s = "EOD\n" + plot_parts::title_variable(f, t);
    // With no points there are no ranges, so fixed unit ranges, a label and `plot NaN` draw an
    // empty frame.
    if (t.points == 0) {
        return s + plot_parts::x_axis(f, t) + "set title TITLE\nset label 1 'no cases to draw' at graph 0.5, 0.5 "
                   "center\nset xrange [0:1]\nset yrange [0:1]\nplot NaN notitle\n";
    }
    // A solve goes first, so solved_variable wins over scatter and contour.
    if (f.solved_variable >= 0) return s + solve_script(f, t);
    if (f.scatter) return s + monte_carlo_script(f, t, marks);
    if (f.contour) return s + contour_script(f, t);
    return s + curves_script(f, t);
}

std::string plot_string(std::string_view text, std::size_t limit) {
    std::string q = "'";
    std::size_t shown = 0;
    // `shown` counts characters, a UTF-8 sequence as one; "..." is added only while text remains,
    // so limit 3 on "abcd" gives 'abc...'.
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
            // A Latin-1 byte becomes two UTF-8 bytes: 0xB0 gives C2 B0.
            q += static_cast<char>(0xC0 | (c >> 6));
            q += static_cast<char>(0x80 | (c & 0x3F));
            ++k;
        }
    }
    return q + "'";
}

}  // namespace vaultmix::sweep
