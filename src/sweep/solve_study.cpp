#include "sweep/solve_study.hpp"

#include <charconv>
#include <cmath>

#include "report/shortest_form.hpp"

namespace vaultmix::sweep {
namespace {

// "VPS = 100, TCONT = 30": the case's grid values ("" for the base deck).
std::string case_label(const Study& study, const DeckValues& d) {
    std::string label;
    for (const GridAxis& a : study.axes) {
        if (!label.empty()) label += ", ";
        label += std::string(VARIABLE_NAMES[a.variable]) + " = " + shortest_text(value_of(d, a.variable));
    }
    return label;
}

// For the picture: whether the target's figure rises (+1) or falls (-1)
// with the solved value at the solution, from one more run a ten-thousandth
// beside it (0 when neither side tells). Not counted among the model runs.
int figure_slope(const SolveRequest& request, const SolvedCase& c) {
    if (c.solution == Solution::none) return 0;
    const double at = output_of(c.result.search, request.output);
    const double v = value_of(c.deck, request.variable);
    const double h = v != 0.0 ? 1e-4 * std::fabs(v) : 1e-4;
    for (const double step : {h, -h}) {
        DeckValues beside = c.deck;
        value_of(beside, request.variable) = v + step;
        const double there = output_of(run_case(beside, request.properties).search, request.output);
        if (std::isfinite(at) && std::isfinite(there) && there != at) return (there > at) == (step > 0.0) ? 1 : -1;
    }
    return 0;
}

}  // namespace

std::string make_solve(const Options& o, const Study& study, std::optional<SolveRequest>& request) {
    request.reset();
    if (o.solve.empty()) {
        if (!o.target.empty()) return "'--target " + o.target + "' needs --solve VAR";
        if (!o.within.empty()) return "'--within " + o.within + "' needs --solve VAR";
        return "";
    }
    SolveRequest s;
    if (std::string why = parse_solve_request(o.solve, o.target, o.within, s); !why.empty()) return why;
    if (o.samples > 0) return "'--solve " + o.solve + "' takes a grid or a list of cases, not --samples";
    for (std::size_t k = 0; k < study.axes.size(); ++k) {
        if (study.axes[k].variable == s.variable) {
            return "'" + o.assignments[k] + "': the solved variable " + o.solve + " cannot be varied too";
        }
    }
    if (!o.plot.empty() && study.axes.empty()) {
        return "'--plot " + o.plot + "' with --solve needs a grid variable to draw the solution against";
    }
    s.properties = o.properties;
    request = s;
    return "";
}

std::function<void(std::uint64_t, const DeckValues&, const RunSettings&, const std::string&, Block&)> solve_each_case(
    const Study& study, const SolveRequest& request) {
    return [&study, request](std::uint64_t i, const DeckValues& d, const RunSettings& settings,
                             const std::string& end, Block& b) {
        const SolvedCase c = solve_case(d, request);
        append_solved_row(b.csv, request, c, i, end);
        const std::string label = case_label(study, d);
        b.notes += solve_note(request, d, c, label);
        if (c.solution == Solution::unconverged && request.properties == PropertySet::fits) {
            SolveRequest reference = request;
            reference.properties = PropertySet::if97;
            const SolvedCase r = solve_case(d, reference);
            b.notes += comparison_note(reference, r, label);
            b.model_runs += r.root.evaluations + (r.solution == Solution::none ? 0 : 1);
        }
        ++b.solutions[static_cast<int>(c.solution)];
        b.model_runs += c.root.evaluations + (c.solution == Solution::none ? 0 : 1);
        if (settings.plot == nullptr) return;
        const SearchEnd ends[] = {SearchEnd::converged, SearchEnd::not_converged, SearchEnd::no_root};
        PlotPoint p = plot_point(*settings.plot, c.deck, ends[static_cast<int>(c.solution)], c.result.search.TFIN,
                                 c.result.search.PTFIN, c.result.physical);
        p.solved = value_of(c.deck, request.variable);
        p.rises = figure_slope(request, c);
        b.plot.push_back(p);
    };
}

PlotFrame solve_plot_frame(const Study& study, const SolveRequest& request, std::string deck_title) {
    // The base deck alone has no grid variable to draw against (and no plot).
    PlotFrame f = study.axes.empty() ? PlotFrame{}
                                     : plot_frame(study, std::move(deck_title), property_set_name(request.properties));
    f.solved_variable = request.variable;
    f.target = target_text(request);
    f.target_output = request.output;
    f.target_value = request.target;
    return f;
}

void SolveTotals::add(const Block& b) {
    for (int k = 0; k < 3; ++k) solutions[k] += b.solutions[k];
    model_runs += b.model_runs;
}

std::string SolveTotals::text(const SolveRequest& request) const {
    const std::uint64_t* n = solutions;
    const std::uint64_t total = n[0] + n[1] + n[2];
    char buf[32];
    const double mean = total > 0 ? static_cast<double>(model_runs) / static_cast<double>(total) : 0.0;
    const std::string per_case(buf, std::to_chars(buf, buf + sizeof buf, mean, std::chars_format::fixed, 1).ptr);
    return "vaultmix-sweep: " + std::to_string(total) + (total == 1 ? " case" : " cases") + " solved for " +
           solved_name(request) + " at " + target_text(request) + ": " +
           std::to_string(n[0]) + " exact, " + std::to_string(n[1]) + " unconverged, " +
           std::to_string(n[2]) + " none; " + std::to_string(model_runs) + " model runs, " + per_case +
           " a case\n";
}

}  // namespace vaultmix::sweep
