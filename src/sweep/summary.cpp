/*
 * Turns the per-case results of a sweep into the summary's text lines and the plot's marks. Each
 * Share sorts its cases into failure ranges, slip ranges, outputs inside the model and a strided
 * sample of rows for ranking. Tally merges Shares, keeps the output extremes and, for Monte Carlo
 * studies, every output value. Tally::text runs make_figures (spreads, medians, Wilks' bound,
 * correlations) and then joins the ending, spread, bound, ranking and moments lines. marks() reads
 * the same figures, so make_figures must have run before it.
 */
#include "sweep/summary.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdio>
#include <numeric>

#include "sweep/figures.hpp"
#include "sweep/spearman.hpp"

namespace vaultmix::sweep {
namespace {

// Singular only for exactly one: "1 case", but "0 cases" and "2 cases".
std::string cases_text(std::uint64_t n) { return std::to_string(n) + (n == 1 ? " case" : " cases"); }

std::string converged_text(std::uint64_t n) {
    return std::to_string(n) + (n == 1 ? " converged case" : " converged cases");
}

// The median of ascending `sorted` (not empty) as the summary's line shows
// it: the middle value, or the mean of the middle two.
double text_median(const std::vector<double>& sorted) {
    const std::size_t n = sorted.size();
    // {1,3,4} gives 3; {1,3,4,9} gives 0.5 * (3 + 4) = 3.5.
    return n % 2 == 1 ? sorted[n / 2] : 0.5 * (sorted[n / 2 - 1] + sorted[n / 2]);
}

// 95 for 0.95: a fraction in per cent, as short as it reads.
std::string percent(double x) {
    char buf[32];
    // %.10g drops trailing zeros, so 0.95 prints "95" and 0.975 prints "97.5".
    std::snprintf(buf, sizeof buf, "%.10g", 100.0 * x);
    return buf;
}

// How the summary words each side of a bound.
struct SideWords {
    const char* bound;     // "upper bound"
    const char* position;  // "largest"
    const char* beyond;    // "above every converged value"
};

// Every side other than lower and two_sided gets the upper wording.
SideWords side_words(BoundSide side) {
    if (side == BoundSide::lower) return {"lower bound", "smallest", "below every converged value"};
    if (side == BoundSide::two_sided) {
        return {"two-sided bounds", "smallest and largest", "beyond both ends of the converged values"};
    }
    return {"upper bound", "largest", "above every converged value"};
}

// The name of varied value `v` of the study.
std::string varied_name(const KeyColumns& keys, int v) {
    // Without key columns, `v` indexes VARIABLE_NAMES; with a case file's keys, it indexes the key
    // names in the file's order.
    return keys.keys.empty() ? std::string(VARIABLE_NAMES[v]) : keys.keys[static_cast<std::size_t>(v)];
}

// A case file's key value with its unit: temperatures as the summary shows
// them, the others to 5 significant digits, a fraction without a unit.
std::string key_figure(const std::string& unit, double x) {
    if (unit == "degC") return celsius(x);
    // Unit "1" marks a fraction, which is printed bare.
    return significant(x, 5) + (unit == "1" ? "" : " " + unit);
}

// "VPS 84.570 to 91.030 m3": the range of value `v` with its unit once.
std::string value_range(const KeyColumns& keys, int v, double low, double high) {
    if (keys.keys.empty()) {
        const std::string high_text = deck_figure(v, high);
        // Equal ends print a single figure with its unit.
        if (low == high) return high_text;
        const std::string low_text = deck_figure(v, low);
        // The low figure is cut at its last space so the unit appears once: "84.570 m3" becomes
        // "84.570", then " to 91.030 m3" follows.
        return low_text.substr(0, low_text.rfind(' ')) + " to " + high_text;
    }
    const std::string& unit = keys.units[static_cast<std::size_t>(v)];
    const std::string high_text = key_figure(unit, high);
    if (low == high) return high_text;
    // The low end has no unit, so degC uses bare decimals rather than celsius, which would add
    // one.
    return (unit == "degC" ? decimals(low, 2) : significant(low, 5)) + " to " + high_text;
}

// "not_converged: 31 cases, VPS 84.570 to 91.030 m3, TCONT 10.00 °C"
std::string failed_line(const char* what, const FailedCases& f, const SummaryShape& shape, const KeyColumns& keys) {
    std::string s = std::string("vaultmix-sweep: ") + what + ": " + cases_text(f.count);
    // Only the varied values are listed, in the study's varied order.
    for (const int v : shape.varied) {
        s += ", " + varied_name(keys, v) + " " + value_range(keys, v, f.low[v], f.high[v]);
    }
    // Where the fits give no answer: the balance jumps across their switch.
    if (f.at_switch != 0) {
        // One case gives ", which"; 31 of 31 at the switch give ", all"; 5 of 31 give ", 5 of
        // them".
        s += f.count == 1 ? ", which" : f.at_switch == f.count ? ", all" : ", " + std::to_string(f.at_switch) + " of them";
        s += " ended at the fits' switch at 100 °C (--properties if97 has no switch and answers ";
        s += f.at_switch == 1 ? "it)" : "them)";
    }
    return s + "\n";
}

}  // namespace

// Returns the largest r for which at least r of n samples exceed the quantile with the given
// confidence, or 0 when even r = 1 fails (and for n = 0). For n = 59 at 0.95/0.95: the j = 0 term
// 0.95^59 ≈ 0.0485 leaves 0.9515, so rank is 1. The j = 1 term 59·0.05·0.95^58 ≈ 0.151 leaves
// about 0.80, and the loop stops.
std::uint64_t wilks_rank(std::uint64_t n, double coverage, double confidence) {
    // Samples above the quantile are binomial(n, 1 - coverage); the r-th
    // largest bounds the quantile when at least r lie above it:
    // 1 - sum_{j<r} C(n,j) p^j q^(n-j) >= confidence. Terms in logarithms.
    const double p = 1.0 - coverage;
    const double log_p = std::log(p), log_q = std::log(coverage);
    const double nd = static_cast<double>(n);
    // log of C(n,0)·q^n.
    double log_term = nd * log_q;  // j = 0
    double below = 0.0;            // P(fewer than r above), for r = j + 1 after adding term j
    std::uint64_t rank = 0;
    for (std::uint64_t j = 0; j < n; ++j) {
        if (j > 0) {
            const double jd = static_cast<double>(j);
            // C(n,j)/C(n,j-1) = (n-j+1)/j, plus one more factor p and one fewer factor q.
            log_term += std::log((nd - jd + 1.0) / jd) + log_p - log_q;
        }
        below += std::exp(log_term);
        // `below` only grows, so once this test fails no larger rank can pass.
        if (1.0 - below >= confidence) {
            rank = j + 1;
        } else {
            break;
        }
    }
    return rank;
}

std::uint64_t SummaryShape::ranking_stride() const {
    if (!monte_carlo) return 0;
    // The stride is the ceiling of cases/MAX_RANKED_CASES: at 2.5 times the limit it is 3, so the
    // indexes divisible by it number at most the limit.
    return cases <= MAX_RANKED_CASES ? 1 : (cases + MAX_RANKED_CASES - 1) / MAX_RANKED_CASES;
}

// Draws come first, then grid axes; this order fixes the ranked rows' columns and the influence
// indexes.
SummaryShape summary_shape(const Study& study) {
    SummaryShape shape;
    shape.cases = study.case_count();
    shape.monte_carlo = study.monte_carlo();
    shape.latin_hypercube = study.sampling == Sampling::latin_hypercube;
    for (const Draw& d : study.draws) shape.varied.push_back(d.variable);
    for (const GridAxis& a : study.axes) shape.varied.push_back(a.variable);
    return shape;
}

KeyColumns key_columns(const Study& study) { return {study.keys, study.key_units}; }

void FailedCases::add(const DeckValues& d) {
    ++count;
    // From a deck, every variable's value widens its range, indexed by variable number.
    for (int v = 0; v < VARIABLE_COUNT; ++v) {
        low[v] = std::min(low[v], value_of(d, v));
        high[v] = std::max(high[v], value_of(d, v));
    }
}

// From a span, the value's position in the span is its index into low/high.
void FailedCases::add(std::span<const double> values) {
    ++count;
    for (std::size_t v = 0; v < values.size(); ++v) {
        low[v] = std::min(low[v], values[v]);
        high[v] = std::max(high[v], values[v]);
    }
}

void FailedCases::merge(const FailedCases& other) {
    // Counts and switch endings add; the ranges cover all MAX_VARIED slots.
    count += other.count;
    at_switch += other.at_switch;
    for (int v = 0; v < MAX_VARIED; ++v) {
        low[v] = std::min(low[v], other.low[v]);
        high[v] = std::max(high[v], other.high[v]);
    }
}

void Share::clear() {
    // Returns the Share to empty so it can take another batch of cases.
    no_root = not_converged = converged_outside = FailedCases();
    converged_slipped = 0;
    slips.fill(FailedCases());
    in_model.clear();
    ranked_case.clear();
    ranked.clear();
    refused = FailedCases();
    first_refusal = Refusal();
}

void Share::add(const SummaryShape& shape, std::uint64_t index, const DeckValues& d, SearchEnd end,
                bool physical, const Outputs& outputs, bool at_switch, unsigned slip_bits) {
    // The array's order gives each deck value the variable index `v` that varied and ranked rows
    // use.
    const double values[VARIABLE_COUNT] = {d.VCONT, d.PCONT, d.TCONT, d.TREFK, d.VPS, d.VSPPS, d.UPS};
    add_values(shape, index, values, end, physical, outputs, at_switch, slip_bits);
}

void Share::add(const SummaryShape& shape, std::uint64_t index, std::span<const double> values, SearchEnd end,
                bool physical, const Outputs& outputs, bool at_switch) {
    // A case file's row carries no slip bits.
    add_values(shape, index, values, end, physical, outputs, at_switch, 0);
}

void Share::add_refused(std::uint64_t index, std::span<const double> values, const std::string& why) {
    // A refused row widens the refused ranges; keep_first decides which refusal gets reported.
    refused.add(values);
    first_refusal.keep_first(index, why);
}

void Share::add_values(const SummaryShape& shape, std::uint64_t index, std::span<const double> values,
                       SearchEnd end, bool physical, const Outputs& outputs, bool at_switch,
                       unsigned slip_bits) {
    // Each set bit k records the case under slip kind k, whatever its ending; the loop stops early
    // when there are no bits.
    for (int k = 0; slip_bits != 0 && k < SLIP_KINDS; ++k) {
        if ((slip_bits >> k & 1u) != 0) slips[k].add(values);
    }
    // Search failures come first. A converged case outside the model is only counted when it
    // slipped, and gets a range otherwise. Only a physical converged case reaches the outputs.
    if (end == SearchEnd::no_root) {
        no_root.add(values);
    } else if (end == SearchEnd::not_converged) {
        not_converged.add(values);
        // The bool adds 0 or 1.
        not_converged.at_switch += at_switch;
    } else if (!physical && slip_bits != 0) {
        ++converged_slipped;
    } else if (!physical) {
        converged_outside.add(values);
    } else {
        // Grids too: their minima and maxima come from these.
        in_model.push_back(outputs);
        const std::uint64_t stride = shape.ranking_stride();
        // Only cases whose index is a multiple of the stride are sampled. Each sampled row is the
        // varied values in shape.varied order, then the first CORRELATED_OUTPUTS outputs.
        if (stride != 0 && index % stride == 0) {
            ranked_case.push_back(index);
            for (const int v : shape.varied) ranked.push_back(values[static_cast<std::size_t>(v)]);
            for (int o = 0; o < CORRELATED_OUTPUTS; ++o) ranked.push_back(outputs[o]);
        }
    }
}

Tally::Tally(SummaryShape shape, KeyColumns keys, BoundSettings bound)
    : shape_(std::move(shape)), keys_(std::move(keys)), bound_(bound) {
    // All at once, before the study writes a row: memory that cannot be
    // had fails here, not halfway through.
    if (shape_.monte_carlo) {
        // One vector per output, each holding every case; grid studies keep none.
        for (std::vector<double>& v : values_) v.reserve(shape_.cases);
    }
    if (const std::uint64_t stride = shape_.ranking_stride(); stride != 0) {
        // The number of multiples of the stride below `cases`, matching the sampling test in
        // add_values.
        const std::uint64_t ranked_cases = (shape_.cases + stride - 1) / stride;
        ranked_case_.reserve(ranked_cases);
        ranked_.reserve(ranked_cases * (shape_.varied.size() + CORRELATED_OUTPUTS));
        // This reserve is released at the start of make_correlations, so the ranking's own vectors
        // find room there.
        ranking_room_.reset(new char[ranked_cases * RANKING_BYTES_PER_CASE]);
    }
}

// Shares may arrive in any order: counts and ranges combine the same way, and make_correlations
// puts the ranked rows back into case order.
void Tally::add(const Share& s) {
    no_root.merge(s.no_root);
    not_converged.merge(s.not_converged);
    converged_outside.merge(s.converged_outside);
    converged_slipped += s.converged_slipped;
    for (int k = 0; k < SLIP_KINDS; ++k) slips[k].merge(s.slips[k]);
    refused.merge(s.refused);
    first_refusal.keep_first(s.first_refusal.index, s.first_refusal.what);
    for (const Outputs& o : s.in_model) add_in_model(o);
    ranked_case_.insert(ranked_case_.end(), s.ranked_case.begin(), s.ranked_case.end());
    ranked_.insert(ranked_.end(), s.ranked.begin(), s.ranked.end());
}

void Tally::add_in_model(const Outputs& outputs) {
    // The first case inside the model seeds both extremes.
    if (figures_.in_model == 0) min_ = max_ = outputs;
    ++figures_.in_model;
    for (int o = 0; o < OUTPUT_COUNT; ++o) {
        min_[o] = std::min(min_[o], outputs[o]);
        max_[o] = std::max(max_[o], outputs[o]);
        // For Monte Carlo studies the value is also kept for medians, moments and the bound.
        if (shape_.monte_carlo) values_[o].push_back(outputs[o]);
    }
}

std::string Tally::text() {
    // Figures are built from the merged data before any line is formatted.
    make_figures();
    std::string s = endings_text() + spread_text();
    if (shape_.monte_carlo) {
        s += bound_text() + ranking_text() + moments_text();
    }
    return s;
}

std::string Tally::endings_text() const {
    const bool case_file = !keys_.keys.empty();
    // Converged includes the cases outside the model and those with slips; only the three failure
    // counts are taken off.
    const std::uint64_t converged = cases() - no_root.count - not_converged.count - refused.count;
    std::string s = "vaultmix-sweep: " + cases_text(cases()) + ": " + std::to_string(converged) +
                    " converged (" + std::to_string(converged_outside.count) + " of them outside the model" +
                    (converged_slipped != 0 ? ", " + std::to_string(converged_slipped) + " with a slip in the deck"
                                            : std::string()) +
                    "), " + std::to_string(no_root.count) + " no_root, " + std::to_string(not_converged.count) +
                    " not_converged" + (case_file ? ", " + std::to_string(refused.count) + " refused" : "") + "\n";
    // Where the cases without a result inside the model lie.
    if (no_root.count != 0) s += failed_line("no_root", no_root, shape_, keys_);
    if (not_converged.count != 0) s += failed_line("not_converged", not_converged, shape_, keys_);
    if (converged_outside.count != 0) {
        s += failed_line("converged outside the model", converged_outside, shape_, keys_);
    }
    // The refused count and its line appear only when there are refusals, which only case files
    // report.
    if (refused.count != 0) {
        s += failed_line("refused", refused, shape_, keys_);
        s += "vaultmix-sweep: case " + std::to_string(first_refusal.index) + ", the first refused: " +
             first_refusal.what + "\n";
    }
    // The decks vaultmix would warn of, by the kind of their slip.
    for (int k = 0; k < SLIP_KINDS; ++k) {
        if (slips[k].count != 0) s += failed_line(slip_kind_text(k), slips[k], shape_, keys_);
    }
    return s;
}

std::string Tally::spread_text() const {
    const std::uint64_t n = figures_.in_model;
    if (n == 0) {
        return "vaultmix-sweep: no converged case inside the model: no spread of TFIN and PTFIN\n";
    }
    const std::string over = " over the " + converged_text(n) + " inside the model: min ";
    // Medians only for Monte Carlo. PTFIN is held in Pa and shown in MPa; min and median are bare,
    // and only max carries the unit.
    const std::string TFIN_median = shape_.monte_carlo ? " median " + decimals(TFIN_median_, 2) : "";
    const std::string PTFIN_median = shape_.monte_carlo ? " median " + significant(PTFIN_median_ / 1e6, 5) : "";
    return "vaultmix-sweep: TFIN" + over + decimals(min_[0], 2) + TFIN_median + " max " + celsius(max_[0]) + "\n" +
           "vaultmix-sweep: PTFIN" + over + significant(min_[1] / 1e6, 5) + PTFIN_median + " max " +
           mpa(max_[1]) + "\n";
}

void Tally::make_figures() {
    for (int o = 0; o < OUTPUT_COUNT; ++o) {
        Spread& spread = figures_.spread[o];
        if (shape_.monte_carlo) {
            spread = spread_of(values_[o]);
            continue;
        }
        // A grid's values are not a sample: its extremes alone.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // A grid's Spread carries only the count and the two extremes; every other field is NaN.
        spread = Spread{figures_.in_model, nan, nan, min_[o], nan, nan, nan, max_[o]};
    }
    // Grids stop here: no medians, bound or correlations.
    if (!shape_.monte_carlo) return;
    if (figures_.in_model != 0) {
        // values_ is read as ascending here, as text_median requires, after spread_of has run on
        // it.
        TFIN_median_ = text_median(values_[0]);
        PTFIN_median_ = text_median(values_[1]);
    }
    make_bounds();
    make_correlations();
}

void Tally::make_bounds() {
    // Wilks' statistic ranks all cases: one without a result inside the
    // model may lie beyond any quantile, so it counts beyond the bound.
    SummaryFigures& f = figures_;
    f.order = wilks_order(cases(), bound_);
    // `needs` is the case count that a bound of order max(order, 1) requires, which the "cannot be
    // given" line reports.
    f.needs = wilks_cases(std::max<std::uint64_t>(f.order, 1), bound_);
    f.beyond = cases() - f.in_model;
    // The bound holds only if the cases without a result inside the model (counted beyond it) stay
    // fewer than the order, and only for independent draws.
    f.bound_given = f.order != 0 && f.beyond < f.order && !shape_.latin_hypercube;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int o = 0; o < OUTPUT_COUNT; ++o) {
        f.bound[o] = {nan, nan};
        if (!f.bound_given) continue;
        const std::vector<double>& sorted = values_[o];
        // With order 3 and 1 case beyond, k = 2: the upper bound is the second-largest converged
        // value, and a lower bound the second-smallest.
        const std::uint64_t k = f.order - f.beyond;  // the k-th of the converged values from each end
        if (bound_.side != BoundSide::upper) f.bound[o][0] = sorted[k - 1];
        if (bound_.side != BoundSide::lower) f.bound[o][1] = sorted[sorted.size() - k];
    }
}

std::string Tally::bound_text() const {
    const SummaryFigures& f = figures_;
    const SideWords words = side_words(bound_.side);
    const std::string head = "vaultmix-sweep: " + percent(bound_.coverage) + "/" + percent(bound_.confidence) +
                             " " + words.bound + " of PTFIN ";
    // A Latin hypercube gets this line even when enough cases exist.
    if (shape_.latin_hypercube) {
        return head + "is not given: Wilks' order statistics hold for independent draws, and a Latin hypercube's "
                      "cases are not (--sampling random gives the bound)\n";
    }
    // Order 0 means too few cases for even the most extreme value.
    if (f.order == 0) {
        return head + "cannot be given: " + cases_text(cases()) + ", Wilks' " +
               (bound_.side == BoundSide::two_sided ? "two-sided" : "one-sided") + " bound needs at least " +
               std::to_string(f.needs) + "\n";
    }
    const std::string which = "the " + ordinal(f.order) + " " + words.position + " of " + cases_text(cases());
    // Lists the failure kinds that together make up `beyond`.
    if (!f.bound_given) {
        return head + "cannot be given: " + (bound_.side == BoundSide::two_sided ? "they are " : "it is ") + which +
               ", and " + std::to_string(f.beyond) + " of them (" + std::to_string(no_root.count) + " no_root, " +
               std::to_string(not_converged.count) + " not_converged, " + std::to_string(converged_outside.count) +
               " converged outside the model" +
               (converged_slipped != 0 ? ", " + std::to_string(converged_slipped) + " with a slip in the deck"
                                       : std::string()) +
               (keys_.keys.empty() ? std::string() : ", " + std::to_string(refused.count) + " refused") +
               ") have no final pressure inside the model, which counts " + words.beyond + "\n";
    }
    // Output 1 is PTFIN; b[0] is its lower end and b[1] its upper.
    const std::array<double, 2>& b = f.bound[1];
    std::string s = head +
                    (bound_.side == BoundSide::two_sided ? significant(b[0] / 1e6, 5) + " to " + mpa(b[1])
                                                         : mpa(bound_.side == BoundSide::lower ? b[0] : b[1])) +
                    " (" + which + ", Wilks";
    // The note appears only when failures shifted the rank.
    if (f.beyond != 0) {
        s += "; the " + std::to_string(f.beyond) + " without a final pressure inside the model counted " +
             words.beyond;
    }
    return s + ")\n";
}

namespace {

// Puts the rows of `width` values into the order of their case indexes,
// in place, and sorts the indexes.
void rows_in_case_order(std::vector<std::uint64_t>& cases, std::vector<double>& rows, std::size_t width) {
    // Reorders by following the permutation's cycles, so it needs one row of extra memory instead
    // of a second copy of `rows`. Cases {7,3,5} give from = {1,2,0}: row 0 is held, row 1 moves to
    // 0, row 2 moves to 1, and the held row goes to 2.
    const std::size_t n = cases.size();
    std::vector<std::size_t> from(n);  // row k takes the row now at from[k]
    std::iota(from.begin(), from.end(), std::size_t{0});
    std::sort(from.begin(), from.end(), [&](std::size_t a, std::size_t b) { return cases[a] < cases[b]; });
    std::vector<double> held(width);
    for (std::size_t start = 0; start < n; ++start) {
        if (from[start] == start) continue;
        // Follow the cycle through `start`, moving each row into place.
        std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>(start * width), width, held.begin());
        std::size_t k = start;
        while (from[k] != start) {
            const std::size_t next = from[k];
            std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>(next * width), width,
                        rows.begin() + static_cast<std::ptrdiff_t>(k * width));
            // Marking placed rows makes the later starts of this cycle skip them.
            from[k] = k;
            k = next;
        }
        std::copy_n(held.begin(), width, rows.begin() + static_cast<std::ptrdiff_t>(k * width));
        from[k] = k;
    }
    std::sort(cases.begin(), cases.end());
}

void column_of(const std::vector<double>& rows, std::size_t width, std::size_t j, std::vector<double>& column) {
    // column's size sets how many rows are read.
    for (std::size_t k = 0; k < column.size(); ++k) column[k] = rows[k * width + j];
}

}  // namespace

void Tally::make_correlations() {
    // Frees the reserve made by the constructor before the vectors below are allocated.
    ranking_room_.reset();
    const std::size_t n = ranked_case_.size(), inputs = shape_.varied.size();
    const std::size_t width = inputs + CORRELATED_OUTPUTS;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    figures_.sample = n;
    figures_.stride = shape_.ranking_stride();
    figures_.influence.assign(inputs, {});
    for (auto& each : figures_.influence) each.fill(Influence{nan, nan, nan, nan});
    figures_.r2.fill(nan);
    // With fewer than 2 sampled rows, every influence and R² stays NaN.
    if (n < 2) return;
    // The cases in index order, so that every run of the study sums alike.
    rows_in_case_order(ranked_case_, ranked_, width);
    {
        std::vector<double> x(n), y(n);
        for (std::size_t o = 0; o < CORRELATED_OUTPUTS; ++o) {
            column_of(ranked_, width, inputs + o, y);
            for (std::size_t j = 0; j < inputs; ++j) {
                column_of(ranked_, width, j, x);
                // Pearson and Spearman use the raw values; the ranks replace them only below.
                figures_.influence[j][o].pearson = pearson(x, y);
                figures_.influence[j][o].spearman = spearman(x, y);
            }
        }
    }
    // The rows' values become their ranks.
    for (std::size_t j = 0; j < width; ++j) {
        std::vector<double> x(n);
        column_of(ranked_, width, j, x);
        x = average_ranks(x);
        for (std::size_t k = 0; k < n; ++k) ranked_[k * width + j] = x[k];
    }
    std::vector<std::size_t> columns;
    for (std::size_t j = 0; j < inputs; ++j) columns.push_back(j);
    for (std::size_t o = 0; o < CORRELATED_OUTPUTS; ++o) {
        // Regresses each output's ranks on the ranks of all the varied inputs together.
        const RankRegression r = rank_regression(ranked_, width, columns, inputs + o);
        for (std::size_t j = 0; j < inputs; ++j) {
            figures_.influence[j][o].prcc = r.prcc[j];
            figures_.influence[j][o].srrc = r.srrc[j];
        }
        figures_.r2[o] = r.r2;
    }
}

std::string Tally::ranking_text() const {
    const std::size_t n = figures_.sample;
    const std::uint64_t stride = figures_.stride;
    std::string s = "vaultmix-sweep: influence on PTFIN, Spearman's rank correlation over the " +
                    converged_text(n) + " inside the model";
    // The stride is named only when the rows were thinned.
    if (stride > 1) s += " among every " + ordinal(stride) + " case";
    if (n < 2) return s + ": needs at least 2\n";
    std::vector<std::pair<double, int>> rho;
    for (std::size_t j = 0; j < shape_.varied.size(); ++j) {
        rho.emplace_back(figures_.influence[j][1].spearman, shape_.varied[j]);
    }
    // Largest influence first; a constant value (no correlation) last.
    std::stable_sort(rho.begin(), rho.end(), [](const auto& a, const auto& b) {
        return std::isnan(b.first) ? !std::isnan(a.first) : std::fabs(a.first) > std::fabs(b.first);
    });
    for (std::size_t j = 0; j < rho.size(); ++j) {
        s += j == 0 ? ": " : ", ";
        s += varied_name(keys_, rho[j].second) + " ";
        // "+" for zero and positive values; decimals supplies the minus sign.
        s += std::isnan(rho[j].first) ? "none (constant)" : (rho[j].first >= 0 ? "+" : "") + decimals(rho[j].first, 4);
    }
    return s + "\n";
}

std::string Tally::moments_text() const {
    const SummaryFigures& f = figures_;
    // Fewer than 2 values inside the model give no moments lines.
    if (f.in_model < 2) return "";
    const Spread& t = f.spread[0];
    const Spread& p = f.spread[1];
    // MPa gives bare figures; mpa, for the last figure of the line, adds the unit.
    const auto MPa = [](double x) { return significant(x / 1e6, 5); };
    std::string s = "vaultmix-sweep: PTFIN mean " + MPa(p.mean) + " SD " + MPa(p.sd) + " MPa, 5/50/95 % " +
                    MPa(p.p5) + " / " + MPa(p.p50) + " / " + mpa(p.p95) + "\n" + "vaultmix-sweep: TFIN mean " +
                    decimals(t.mean, 2) + " SD " + significant(t.sd, 3) + " \u00b0C, 5/50/95 % " +
                    decimals(t.p5, 2) + " / " + decimals(t.p50, 2) + " / " + celsius(t.p95) + "\n";
    // The input with the largest partial rank correlation with PTFIN.
    int top = -1;
    for (std::size_t j = 0; j < f.influence.size(); ++j) {
        const double r = f.influence[j][1].prcc;
        // The strict > keeps the first input when magnitudes tie.
        if (!std::isnan(r) && (top < 0 || std::fabs(r) > std::fabs(f.influence[static_cast<std::size_t>(top)][1].prcc))) {
            top = static_cast<int>(j);
        }
    }
    if (top < 0) return s;
    const double r = f.influence[static_cast<std::size_t>(top)][1].prcc;
    return s + "vaultmix-sweep: largest partial rank correlation with PTFIN: " +
           varied_name(keys_, shape_.varied[static_cast<std::size_t>(top)]) + " " + (r >= 0 ? "+" : "") +
           decimals(r, 4) + " (rank regression R\u00b2 " + decimals(f.r2[1], 4) + ")\n";
}

// Grid studies return default marks; the plot reads median, bound and driver only for Monte Carlo.
SummaryMarks Tally::marks() const {
    SummaryMarks m;
    if (!shape_.monte_carlo) return m;
    const SummaryFigures& f = figures_;
    m.has_median = f.in_model != 0;
    m.PTFIN_median = PTFIN_median_;
    m.has_bound = f.bound_given;
    if (m.has_bound) {
        const bool lower = bound_.side == BoundSide::lower;
        // A lower bound takes PTFIN's low end; upper and two-sided take the high end.
        m.PTFIN_bound = lower ? f.bound[1][0] : f.bound[1][1];
        const std::string settings = percent(bound_.coverage) + " %/" + percent(bound_.confidence) + " % ";
        // The quantile the bound stands for: 0.95 upper, 0.05 lower; two-sided replaces this with
        // 0.975 and adds 0.025 for its low end.
        m.bound_share = lower ? 1.0 - bound_.coverage : bound_.coverage;
        if (bound_.side == BoundSide::two_sided) {
            m.bound_share = 0.5 + 0.5 * bound_.coverage;
            m.has_lower_end = true;
            m.PTFIN_lower_end = f.bound[1][0];
            m.lower_share = 0.5 - 0.5 * bound_.coverage;
        }
        m.bound_label = settings + (bound_.side == BoundSide::two_sided ? "two-sided bounds" : side_words(bound_.side).bound) +
                        " (" + ordinal(f.order) + (lower ? " smallest" : " largest") + " of " +
                        std::to_string(cases()) + ")";
    }
    // The driver is the input with the largest |Spearman| with PTFIN; the first wins ties, and the
    // default stays when all are NaN.
    double largest = -1.0;
    for (std::size_t j = 0; j < f.influence.size(); ++j) {
        const double rho = f.influence[j][1].spearman;
        if (!std::isnan(rho) && std::fabs(rho) > largest) {
            largest = std::fabs(rho);
            m.driver = static_cast<int>(j);
        }
    }
    return m;
}

}  // namespace vaultmix::sweep
