#include "sweep/case_study.hpp"

#include <algorithm>
#include <cmath>

#include "report/shortest_form.hpp"
#include "sweep/distributions.hpp"
#include "sweep/draw_limits.hpp"

namespace vaultmix::sweep {
namespace {

std::string quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

// One operand's values: a draw with --samples, else a grid axis.
std::string read_values(const Options& o, const KeyOperand& op, int index, CaseOperands& operands) {
    const std::string shown = quoted(op.argument) + ": ";
    std::string why;
    if (o.samples > 0) {
        Draw draw;
        draw.variable = index;
        why = parse_draw(op.values, draw);
        operands.draws.push_back(draw);
    } else {
        if (is_distribution(op.values)) {
            return shown + "a distribution needs --samples N";
        }
        GridAxis axis;
        axis.variable = index;
        why = parse_grid_values(op.values, axis);
        operands.axes.push_back(std::move(axis));
    }
    return why.empty() ? "" : shown + why;
}

// --solve KEY, --target OUT=VALUE and --within A:B[:UNIT].
std::string read_solve(const Options& o, CaseOperands& operands) {
    if (o.solve.empty()) {
        if (!o.target.empty()) return "'--target " + o.target + "' needs --solve KEY";
        if (!o.within.empty()) return "'--within " + o.within + "' needs --solve KEY";
        return "";
    }
    operands.solving = true;
    operands.request.name = o.solve;  // as given, for the messages until the key is placed
    const std::string shown = "'--solve " + o.solve + "': ";
    if (std::string why = read_key_name(o.solve, shown, operands.solved); !why.empty()) return why;
    SolveRequest& r = operands.request;
    if (std::string why = parse_solve_target(o.solve, o.target, r); !why.empty()) return why;
    if (o.samples > 0) return shown + "takes a grid or a list of cases, not --samples";
    r.within = !o.within.empty();
    if (!r.within) return "";
    const std::string within_shown = "'--within " + o.within + "': ";
    std::string range;
    if (std::string why = split_unit(o.within, operands.solved.quantity, within_shown, o.solve, range,
                                     operands.within_unit);
        !why.empty()) {
        return why;
    }
    const std::size_t colon = range.find(':');
    if (colon == std::string::npos || !parse_real(std::string_view(range).substr(0, colon), r.low) ||
        !parse_real(std::string_view(range).substr(colon + 1), r.high)) {
        return within_shown + "expected A:B or A:B:UNIT, two numbers";
    }
    return r.low < r.high ? "" : within_shown + "A must be below B";
}

}  // namespace

std::string read_case_operands(const Options& o, CaseOperands& operands) {
    if (!o.plot.empty()) {
        return "'--plot " + o.plot + "': a case file's study draws no plot (plot its CSV, whose columns name "
               "their keys)";
    }
    for (std::size_t k = 0; k < o.assignments.size(); ++k) {
        KeyOperand op;
        if (std::string why = read_key_operand(o.assignments[k], op); !why.empty()) return why;
        if (std::string why = read_values(o, op, static_cast<int>(k), operands); !why.empty()) return why;
        operands.varied.push_back(std::move(op));
    }
    if (o.samples == 0 && operands.axes.size() > 2) {
        return quoted(o.assignments[2]) + ": a grid study varies one or two keys";
    }
    if (operands.varied.size() > static_cast<std::size_t>(MAX_VARIED)) {
        return quoted(o.assignments[MAX_VARIED]) + ": a study varies at most " + std::to_string(MAX_VARIED) + " keys";
    }
    return read_solve(o, operands);
}

namespace {

// FNV-1a over the case file and how the study reads its values: the keys
// and their units.
std::uint64_t case_fingerprint(const CaseStudy& cs) {
    std::string text = cs.base.bytes;
    text += '\0';
    text += property_set_name(cs.base.properties);
    for (const CaseKey& k : cs.keys) {
        text += '\0' + k.key + '\0' + (k.unit != nullptr ? std::string(k.unit->name) : std::string("bare"));
    }
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    return hash;
}

// Places the solved key: not one of the varied keys; --within in its
// bare unit.
std::string place_solved(const CaseOperands& operands, CaseStudy& cs) {
    CaseKey key;
    const std::string shown = "'--solve " + operands.request.name + "': ";
    if (std::string why = resolve_key(cs.base.scan, operands.solved, nullptr, shown, key); !why.empty()) return why;
    for (std::size_t k = 0; k < cs.keys.size(); ++k) {
        if (cs.keys[k].key == key.key) {
            return quoted(operands.varied[k].argument) + ": the solved key " + key.key + " cannot be varied too";
        }
    }
    SolveRequest r = operands.request;
    r.variable = static_cast<int>(cs.keys.size());
    r.name = key.key;
    r.properties = cs.base.properties;
    if (r.within) {
        key.unit = operands.within_unit != nullptr ? operands.within_unit : key.unit;
        r.low = key.bare(r.low);
        r.high = key.bare(r.high);
    }
    cs.solve = r;
    cs.keys.push_back(key);
    return "";
}

}  // namespace

// Values that are finite in their unit and not once converted (1.7e308 t):
// an operand whose values leave the doubles is refused, as one that does
// so in its own unit is.
std::string beyond_doubles(const CaseStudy& cs, const Study& study) {
    const auto finite = [&](int variable, double x) { return std::isfinite(cs.keys[variable].bare(x)); };
    for (const GridAxis& a : study.axes) {
        bool ok = finite(a.variable, a.from) && finite(a.variable, a.to);
        for (const double v : a.values) ok = ok && finite(a.variable, v);
        if (!ok) return cs.keys[a.variable].key + ": its values leave the doubles in " + column_unit(cs.keys[a.variable].quantity);
    }
    for (const Draw& d : study.draws) {
        double low, high;
        draw_reach(d, low, high);
        const bool ok = finite(d.variable, low) && finite(d.variable, high);
        if (!ok) return cs.keys[d.variable].key + ": its draws could leave the doubles in " + column_unit(cs.keys[d.variable].quantity);
    }
    if (cs.solve && cs.solve->within && !(std::isfinite(cs.solve->low) && std::isfinite(cs.solve->high))) {
        return cs.keys.back().key + ": --within leaves the doubles in " + column_unit(cs.keys.back().quantity);
    }
    return "";
}

// "" or the error for the first draw that can give a value outside its
// key's physical limits, in the unit its operand reads.
std::string outside_limits(const std::vector<KeyOperand>& varied, const CaseStudy& cs, const Study& study) {
    for (const Draw& d : study.draws) {
        const CaseKey& key = cs.keys[static_cast<std::size_t>(d.variable)];
        const bool scaled = key.unit != nullptr && key.quantity != Quantity::humidity;
        const std::string unit = key.unit != nullptr ? std::string(key.unit->name) : column_unit(key.quantity);
        const std::string why = range_error(d, quantity_range(key.quantity), unit, scaled ? key.unit->scale : 1.0,
                                            scaled ? key.unit->offset : 0.0);
        if (!why.empty()) return quoted(varied[static_cast<std::size_t>(d.variable)].argument) + ": " + why;
    }
    return "";
}

std::string make_case_study(const Options& o, CaseOperands operands, CaseStudy& cs, Study& study) {
    for (const KeyOperand& op : operands.varied) {
        CaseKey key;
        if (std::string why = resolve_key(cs.base.scan, op.key, op.unit, quoted(op.argument) + ": ", key); !why.empty()) {
            return why;
        }
        const auto twice = std::find_if(cs.keys.begin(), cs.keys.end(), [&](const CaseKey& k) { return k.key == key.key; });
        if (twice != cs.keys.end()) return quoted(op.argument) + ": " + key.key + " is varied twice";
        cs.keys.push_back(std::move(key));
    }
    if (operands.solving) {
        if (std::string why = place_solved(operands, cs); !why.empty()) return why;
    }
    study.axes = std::move(operands.axes);
    study.draws = std::move(operands.draws);
    study.samples = o.samples;
    study.seed = o.seed;
    study.sampling = o.latin_hypercube ? Sampling::latin_hypercube : Sampling::random;
    for (const CaseKey& k : cs.keys) {
        study.keys.push_back(k.key);
        study.key_units.push_back(column_unit(k.quantity));
    }
    study.case_fingerprint = case_fingerprint(cs);
    if (std::string why = beyond_doubles(cs, study); !why.empty()) return why;
    return outside_limits(operands.varied, cs, study);
}

std::string case_csv_header(const CaseStudy& cs) {
    std::string h;
    for (const CaseKey& k : cs.keys) h += k.key + " [" + column_unit(k.quantity) + "],";
    h += "ending,passes,TFIN [°C],PTFIN [Pa],PVFIN [Pa],PAFIN [Pa],XQUAL,physical,phase,case,cases,study";
    return h + (cs.solve ? ",target,solution" : "") + ",properties\n";
}

namespace {

// The cells from ending to phase, each with its comma.
void append_outcome(std::string& out, const CaseOutcome& r) {
    if (r.refused) {
        out += "refused,0,,,,,,no,,";
        return;
    }
    const SearchResult& s = r.solution.search;
    out += s.end == SearchEnd::converged ? "converged," : s.end == SearchEnd::no_root ? "no_root," : "not_converged,";
    out += std::to_string(s.passes) + ",";
    if (s.end == SearchEnd::no_root) {
        out += ",,,,,,,";  // no final state
        return;
    }
    for (const double x : {s.TFIN, s.PTFIN, s.PVFIN, s.PAFIN, s.XQUAL}) {
        append_shortest(out, x);
        out += ',';
    }
    out += r.physical ? "yes," : "no,";
    out += r.solution.phase == FinalPhase::superheated ? "superheated," : "saturated,";
}

}  // namespace

void append_case_row(std::string& out, std::span<const double> values, const CaseOutcome& r,
                     std::uint64_t index, const std::string& end) {
    for (const double x : values) {
        append_shortest(out, x);
        out += ',';
    }
    append_outcome(out, r);
    out += std::to_string(index);
    out += end;
}

EachCase case_each_case(const CaseStudy& cs, const Study& study) {
    return [&cs, &study](std::uint64_t i, const DeckValues&, const RunSettings& s, const std::string& end, Block& b) {
        const std::size_t n = cs.keys.size();
        double values[MAX_VARIED];
        study.varied_values(i, values);
        for (std::size_t k = 0; k < n; ++k) values[k] = cs.keys[k].bare(values[k]);
        const std::span<const double> case_values(values, n);
        const CaseOutcome r = run_case_values(cs.base, cs.keys, case_values, s.properties);
        append_case_row(b.csv, case_values, r, i, end);
        if (r.refused) {
            b.summary.add_refused(i, case_values, r.refusal);
            return;
        }
        const SearchResult& f = r.solution.search;
        b.summary.add(s.summary, i, case_values, f.end, r.physical, {f.TFIN, f.PTFIN, f.PVFIN, f.PAFIN},
                      r.at_switch);
    };
}

}  // namespace vaultmix::sweep
