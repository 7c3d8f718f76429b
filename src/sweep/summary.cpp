#include "sweep/summary.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

#include "sweep/figures.hpp"
#include "sweep/spearman.hpp"

namespace vaultmix::sweep {
namespace {

std::string ordinal(std::uint64_t r) {
    const char* suffix = "th";
    if (r % 100 < 11 || r % 100 > 13) {
        if (r % 10 == 1) suffix = "st";
        if (r % 10 == 2) suffix = "nd";
        if (r % 10 == 3) suffix = "rd";
    }
    return std::to_string(r) + suffix;
}

std::string cases_text(std::uint64_t n) { return std::to_string(n) + (n == 1 ? " case" : " cases"); }

std::string converged_text(std::uint64_t n) {
    return std::to_string(n) + (n == 1 ? " converged case" : " converged cases");
}

// Keeps the `capacity` values that come first in `before` order in a heap
// whose front is the last of them.
template <class Before>
void keep(std::vector<double>& heap, std::uint64_t capacity, double x, Before before) {
    if (heap.size() < capacity) {
        heap.push_back(x);
        std::push_heap(heap.begin(), heap.end(), before);
    } else if (capacity != 0 && before(x, heap.front())) {
        std::pop_heap(heap.begin(), heap.end(), before);
        heap.back() = x;
        std::push_heap(heap.begin(), heap.end(), before);
    }
}

// The median of n values whose smallest n/2 + 1 (at least) are in `low`.
double median(std::vector<double>& low, std::uint64_t n) {
    std::sort(low.begin(), low.end());
    return n % 2 == 1 ? low[n / 2] : 0.5 * (low[n / 2 - 1] + low[n / 2]);
}

// The name of varied value `v` of the study.
std::string varied_name(const KeyColumns& keys, int v) {
    return keys.keys.empty() ? std::string(VARIABLE_NAMES[v]) : keys.keys[static_cast<std::size_t>(v)];
}

// A case file's key value with its unit: temperatures as the summary shows
// them, the others to 5 significant digits, a fraction without a unit.
std::string key_figure(const std::string& unit, double x) {
    if (unit == "degC") return celsius(x);
    return significant(x, 5) + (unit == "1" ? "" : " " + unit);
}

// "VPS 84.570 to 91.030 m3": the range of value `v` with its unit once.
std::string value_range(const KeyColumns& keys, int v, double low, double high) {
    if (keys.keys.empty()) {
        const std::string high_text = deck_figure(v, high);
        if (low == high) return high_text;
        const std::string low_text = deck_figure(v, low);
        return low_text.substr(0, low_text.rfind(' ')) + " to " + high_text;
    }
    const std::string& unit = keys.units[static_cast<std::size_t>(v)];
    const std::string high_text = key_figure(unit, high);
    if (low == high) return high_text;
    return (unit == "degC" ? decimals(low, 2) : significant(low, 5)) + " to " + high_text;
}

// "not_converged: 31 cases, VPS 84.570 to 91.030 m3, TCONT 10.00 °C"
std::string failed_line(const char* what, const FailedCases& f, const SummaryShape& shape, const KeyColumns& keys) {
    std::string s = std::string("vaultmix-sweep: ") + what + ": " + cases_text(f.count);
    for (const int v : shape.varied) {
        s += ", " + varied_name(keys, v) + " " + value_range(keys, v, f.low[v], f.high[v]);
    }
    // Where the fits give no answer: the balance jumps across their switch.
    if (f.at_switch != 0) {
        s += f.count == 1 ? ", which" : f.at_switch == f.count ? ", all" : ", " + std::to_string(f.at_switch) + " of them";
        s += " ended at the fits' switch at 100 °C (--properties if97 has no switch and answers ";
        s += f.at_switch == 1 ? "it)" : "them)";
    }
    return s + "\n";
}

}  // namespace

std::uint64_t wilks_rank(std::uint64_t n, double coverage, double confidence) {
    // Samples above the quantile are binomial(n, 1 - coverage); the r-th
    // largest bounds the quantile when at least r lie above it:
    // 1 - sum_{j<r} C(n,j) p^j q^(n-j) >= confidence. Terms in logarithms.
    const double p = 1.0 - coverage;
    const double log_p = std::log(p), log_q = std::log(coverage);
    const double nd = static_cast<double>(n);
    double log_term = nd * log_q;  // j = 0
    double below = 0.0;            // P(fewer than r above), for r = j + 1 after adding term j
    std::uint64_t rank = 0;
    for (std::uint64_t j = 0; j < n; ++j) {
        if (j > 0) {
            const double jd = static_cast<double>(j);
            log_term += std::log((nd - jd + 1.0) / jd) + log_p - log_q;
        }
        below += std::exp(log_term);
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
    return cases <= MAX_RANKED_CASES ? 1 : (cases + MAX_RANKED_CASES - 1) / MAX_RANKED_CASES;
}

SummaryShape summary_shape(const Study& study) {
    SummaryShape shape;
    shape.cases = study.case_count();
    shape.monte_carlo = study.monte_carlo();
    for (const Draw& d : study.draws) shape.varied.push_back(d.variable);
    for (const GridAxis& a : study.axes) shape.varied.push_back(a.variable);
    return shape;
}

KeyColumns key_columns(const Study& study) { return {study.keys, study.key_units}; }

void FailedCases::add(const DeckValues& d) {
    ++count;
    for (int v = 0; v < VARIABLE_COUNT; ++v) {
        low[v] = std::min(low[v], value_of(d, v));
        high[v] = std::max(high[v], value_of(d, v));
    }
}

void FailedCases::add(std::span<const double> values) {
    ++count;
    for (std::size_t v = 0; v < values.size(); ++v) {
        low[v] = std::min(low[v], values[v]);
        high[v] = std::max(high[v], values[v]);
    }
}

void FailedCases::merge(const FailedCases& other) {
    count += other.count;
    at_switch += other.at_switch;
    for (int v = 0; v < MAX_VARIED; ++v) {
        low[v] = std::min(low[v], other.low[v]);
        high[v] = std::max(high[v], other.high[v]);
    }
}

void Share::clear() {
    no_root = not_converged = converged_outside = FailedCases();
    converged_slipped = 0;
    slips.fill(FailedCases());
    TFIN.clear();
    PTFIN.clear();
    ranked_case.clear();
    ranked.clear();
    refused = FailedCases();
    first_refusal = Refusal();
}

void Share::add(const SummaryShape& shape, std::uint64_t index, const DeckValues& d, SearchEnd end,
                bool physical, double TFIN_, double PTFIN_, bool at_switch, unsigned slip_bits) {
    const double values[VARIABLE_COUNT] = {d.VCONT, d.PCONT, d.TCONT, d.TREFK, d.VPS, d.VSPPS, d.UPS};
    add_values(shape, index, values, end, physical, TFIN_, PTFIN_, at_switch, slip_bits);
}

void Share::add(const SummaryShape& shape, std::uint64_t index, std::span<const double> values, SearchEnd end,
                bool physical, double TFIN_, double PTFIN_, bool at_switch) {
    add_values(shape, index, values, end, physical, TFIN_, PTFIN_, at_switch, 0);
}

void Share::add_refused(std::uint64_t index, std::span<const double> values, const std::string& why) {
    refused.add(values);
    first_refusal.keep_first(index, why);
}

void Share::add_values(const SummaryShape& shape, std::uint64_t index, std::span<const double> values,
                       SearchEnd end, bool physical, double TFIN_, double PTFIN_, bool at_switch,
                       unsigned slip_bits) {
    for (int k = 0; slip_bits != 0 && k < SLIP_KINDS; ++k) {
        if ((slip_bits >> k & 1u) != 0) slips[k].add(values);
    }
    if (end == SearchEnd::no_root) {
        no_root.add(values);
    } else if (end == SearchEnd::not_converged) {
        not_converged.add(values);
        not_converged.at_switch += at_switch;
    } else if (!physical && slip_bits != 0) {
        ++converged_slipped;
    } else if (!physical) {
        converged_outside.add(values);
    } else {
        // Grids too: their minima and maxima come from these.
        TFIN.push_back(TFIN_);
        PTFIN.push_back(PTFIN_);
        const std::uint64_t stride = shape.ranking_stride();
        if (stride != 0 && index % stride == 0) {
            ranked_case.push_back(index);
            for (const int v : shape.varied) ranked.push_back(values[static_cast<std::size_t>(v)]);
            ranked.push_back(PTFIN_);
        }
    }
}

Tally::Tally(SummaryShape shape, KeyColumns keys)
    : shape_(std::move(shape)),
      keys_(std::move(keys)),
      low_capacity_(shape_.monte_carlo ? shape_.cases / 2 + 1 : 0),
      top_capacity_(shape_.monte_carlo ? wilks_rank(shape_.cases) : 0) {
    // All at once, before the study writes a row: memory that cannot be
    // had fails here, not halfway through.
    TFIN_low_.reserve(low_capacity_);
    PTFIN_low_.reserve(low_capacity_);
    PTFIN_top_.reserve(top_capacity_);
    if (const std::uint64_t stride = shape_.ranking_stride(); stride != 0) {
        const std::uint64_t ranked_cases = (shape_.cases + stride - 1) / stride;
        ranked_case_.reserve(ranked_cases);
        ranked_.reserve(ranked_cases * (shape_.varied.size() + 1));
        ranking_room_.reset(new char[ranked_cases * RANKING_BYTES_PER_CASE]);
    }
}

void Tally::add(const Share& s) {
    no_root.merge(s.no_root);
    not_converged.merge(s.not_converged);
    converged_outside.merge(s.converged_outside);
    converged_slipped += s.converged_slipped;
    for (int k = 0; k < SLIP_KINDS; ++k) slips[k].merge(s.slips[k]);
    refused.merge(s.refused);
    first_refusal.keep_first(s.first_refusal.index, s.first_refusal.what);
    for (std::size_t k = 0; k < s.PTFIN.size(); ++k) {
        add_in_model(s.TFIN[k], s.PTFIN[k]);
    }
    ranked_case_.insert(ranked_case_.end(), s.ranked_case.begin(), s.ranked_case.end());
    ranked_.insert(ranked_.end(), s.ranked.begin(), s.ranked.end());
}

void Tally::add_in_model(double TFIN, double PTFIN) {
    if (in_model_ == 0) {
        TFIN_min_ = TFIN_max_ = TFIN;
        PTFIN_min_ = PTFIN_max_ = PTFIN;
    }
    ++in_model_;
    TFIN_min_ = std::min(TFIN_min_, TFIN);
    TFIN_max_ = std::max(TFIN_max_, TFIN);
    PTFIN_min_ = std::min(PTFIN_min_, PTFIN);
    PTFIN_max_ = std::max(PTFIN_max_, PTFIN);
    keep(TFIN_low_, low_capacity_, TFIN, std::less<double>());
    keep(PTFIN_low_, low_capacity_, PTFIN, std::less<double>());
    keep(PTFIN_top_, top_capacity_, PTFIN, std::greater<double>());
}

std::string Tally::text() {
    std::string s = endings_text() + spread_text();
    if (shape_.monte_carlo) {
        s += bound_text() + ranking_text();
    }
    return s;
}

std::string Tally::endings_text() const {
    const bool case_file = !keys_.keys.empty();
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

std::string Tally::spread_text() {
    const std::uint64_t n = in_model_;
    if (n == 0) {
        return "vaultmix-sweep: no converged case inside the model: no spread of TFIN and PTFIN\n";
    }
    const std::string over = " over the " + converged_text(n) +
                             " inside the model: min ";
    if (!shape_.monte_carlo) {
        return "vaultmix-sweep: TFIN" + over + decimals(TFIN_min_, 2) + " max " + celsius(TFIN_max_) + "\n" +
               "vaultmix-sweep: PTFIN" + over + significant(PTFIN_min_ / 1e6, 5) + " max " + mpa(PTFIN_max_) +
               "\n";
    }
    return "vaultmix-sweep: TFIN" + over + decimals(TFIN_min_, 2) + " median " +
           decimals(median(TFIN_low_, n), 2) + " max " + celsius(TFIN_max_) + "\n" + "vaultmix-sweep: PTFIN" +
           over + significant(PTFIN_min_ / 1e6, 5) + " median " + significant(median(PTFIN_low_, n) / 1e6, 5) +
           " max " + mpa(PTFIN_max_) + "\n";
}

std::string Tally::bound_text() {
    // Wilks' statistic ranks all cases: one without a final pressure inside
    // the model may lie above any quantile, so it ranks above every value.
    const std::uint64_t r = top_capacity_;
    const std::uint64_t above = cases() - in_model_;
    const std::string head = "vaultmix-sweep: 95/95 upper bound of PTFIN ";
    if (r == 0) {
        return head + "cannot be given: " + cases_text(cases()) + ", Wilks' one-sided bound needs at least 59\n";
    }
    if (above >= r) {
        return head + "cannot be given: it is the " + ordinal(r) + " largest of " + cases_text(cases()) + ", and " +
               std::to_string(above) + " of them (" + std::to_string(no_root.count) + " no_root, " +
               std::to_string(not_converged.count) + " not_converged, " + std::to_string(converged_outside.count) +
               " converged outside the model" +
               (converged_slipped != 0 ? ", " + std::to_string(converged_slipped) + " with a slip in the deck"
                                       : std::string()) +
               (keys_.keys.empty() ? std::string() : ", " + std::to_string(refused.count) + " refused") +
               ") have no final pressure inside the model, which counts"
               " above every converged value\n";
    }
    std::sort(PTFIN_top_.begin(), PTFIN_top_.end(), std::greater<double>());
    std::string s = head + mpa(PTFIN_top_[r - above - 1]) + " (the " + ordinal(r) + " largest of " +
                    cases_text(cases()) + ", Wilks";
    if (above != 0) {
        s += "; the " + std::to_string(above) +
             " without a final pressure inside the model counted above every converged value";
    }
    return s + ")\n";
}

std::string Tally::ranking_text() {
    ranking_room_.reset();
    const std::size_t n = ranked_case_.size();
    const std::size_t width = shape_.varied.size() + 1;
    const std::uint64_t stride = shape_.ranking_stride();
    std::string s = "vaultmix-sweep: influence on PTFIN, Spearman's rank correlation over the " +
                    converged_text(n) + " inside the model";
    if (stride > 1) s += " among every " + ordinal(stride) + " case";
    if (n < 2) return s + ": needs at least 2\n";
    // The cases in index order, so that every run of the study sums alike.
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return ranked_case_[a] < ranked_case_[b]; });
    std::vector<double> column(n), pressure(n);
    for (std::size_t k = 0; k < n; ++k) pressure[k] = ranked_[order[k] * width + width - 1];
    std::vector<std::pair<double, int>> rho;
    for (std::size_t j = 0; j + 1 < width; ++j) {
        for (std::size_t k = 0; k < n; ++k) column[k] = ranked_[order[k] * width + j];
        rho.emplace_back(spearman(column, pressure), shape_.varied[j]);
    }
    // Largest influence first; a constant value (no correlation) last.
    std::stable_sort(rho.begin(), rho.end(), [](const auto& a, const auto& b) {
        return std::isnan(b.first) ? !std::isnan(a.first) : std::fabs(a.first) > std::fabs(b.first);
    });
    for (std::size_t j = 0; j < rho.size(); ++j) {
        s += j == 0 ? ": " : ", ";
        s += varied_name(keys_, rho[j].second) + " ";
        s += std::isnan(rho[j].first) ? "none (constant)" : (rho[j].first >= 0 ? "+" : "") + decimals(rho[j].first, 4);
    }
    return s + "\n";
}

}  // namespace vaultmix::sweep
