// The study's summary on standard error: cases by ending, the ranges of the
// varied values where cases failed, and the spread of the final temperature
// and pressure over the converged cases inside the model. A Monte Carlo
// study adds the one-sided 95 %/95 % upper bound of the final pressure by
// Wilks' order statistics over all cases and the drawn values ranked by
// Spearman's rank correlation with the final pressure, then the mean, the
// standard deviation and the percentiles of PTFIN and TFIN and the input
// of the largest partial rank correlation with PTFIN. The same text comes
// from the run and from its CSV (--summarize): it depends on the cases'
// figures only, never on the order they arrive in.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <memory>
#include <span>
#include <vector>

#include "model/search.hpp"
#include "run/plausibility.hpp"
#include "run/startup.hpp"
#include "sweep/plot_script.hpp"
#include "sweep/statistics.hpp"
#include "sweep/study.hpp"

namespace vaultmix::sweep {

// The rank r (1 = the largest) of the order statistic of n samples that is
// a one-sided upper bound of the `coverage` quantile with at least
// `confidence`: the largest r with P(at least r of n samples above the
// quantile) >= confidence. 0 when n is too small (n < 59 for 95/95).
std::uint64_t wilks_rank(std::uint64_t n, double coverage = 0.95, double confidence = 0.95);

// The outputs of a converged case, in the CSV's order.
inline constexpr int OUTPUT_COUNT = 4;
inline constexpr std::array<std::string_view, OUTPUT_COUNT> SUMMARY_OUTPUT_NAMES = {"TFIN", "PTFIN", "PVFIN", "PAFIN"};
inline constexpr std::array<std::string_view, OUTPUT_COUNT> SUMMARY_OUTPUT_UNITS = {"°C", "Pa", "Pa", "Pa"};
using Outputs = std::array<double, OUTPUT_COUNT>;
// The outputs the correlations are taken with (TFIN, PTFIN): the first of
// Outputs.
inline constexpr int CORRELATED_OUTPUTS = 2;

// What a Monte Carlo summary keeps of each converged case inside the
// model: its four outputs, whose exact sorted values give the moments,
// percentiles and bounds.
inline constexpr std::uint64_t SUMMARY_BYTES_PER_CASE = 8 * OUTPUT_COUNT;

// The most cases one run may summarise: the summary keeps up to
// SUMMARY_BYTES_PER_CASE (32) bytes a case (see Tally), so this bounds it
// near 3.2 GB.
inline constexpr std::uint64_t MAX_SUMMARY_CASES = 100'000'000;

// The correlations run over every case of a study of up to this many
// cases, and over every s-th case (s = ceil(cases / this)) of a larger
// one: at most this many cases kept, 8 bytes for the index and 8 for each
// drawn value, TFIN and PTFIN (at most 80 MB with all seven drawn).
inline constexpr std::uint64_t MAX_RANKED_CASES = 1'000'000;
// What the ranking takes for a moment at the end, per case of the sample:
// the order, two columns, their ranks and the sort's indices.
inline constexpr std::uint64_t RANKING_BYTES_PER_CASE = 48;

// What the summary is about: the whole study's case count, its kind and
// its varied variables (grid axes or draws, in the order given): deck
// variables, or for a case file's study the indexes of its keys.
struct SummaryShape {
    std::uint64_t cases = 0;
    bool monte_carlo = false;
    std::vector<int> varied;
    // A Latin hypercube: its cases are not independent draws, so Wilks'
    // order statistics give no tolerance bound for it.
    bool latin_hypercube = false;

    // Spearman's sample takes the cases whose index is a multiple of this;
    // 0 for a grid study (no ranking).
    std::uint64_t ranking_stride() const;
};

// The shape of a whole study.
SummaryShape summary_shape(const Study& study);

// How a case file's study names its varied values in the summary: its keys
// and their units ("m3", "degC", "%", "1" for a fraction). Empty for a
// deck's study, whose values are the deck's variables.
struct KeyColumns {
    std::vector<std::string> keys;
    std::vector<std::string> units;
};

// The key columns of `study`: its keys and their units (empty for a deck's).
KeyColumns key_columns(const Study& study);

// The failed cases of one kind: how many, and the range of each value (a
// deck's seven in deck order, or a case file's varied keys).
struct FailedCases {
    std::uint64_t count = 0;
    std::uint64_t at_switch = 0;  // not_converged cases that ended at the fits' switch at 100 degrees C
    std::array<double, MAX_VARIED> low, high;
    FailedCases() { low.fill(std::numeric_limits<double>::infinity()); high.fill(-low[0]); }
    void add(const DeckValues& d);
    void add(std::span<const double> values);
    void merge(const FailedCases& other);
};

// A case a case file's study could not run: the converter refused its
// values. The first by index is named in the summary.
struct Refusal {
    std::uint64_t index = std::numeric_limits<std::uint64_t>::max();  // max: none yet
    std::string what;  // "containment.humidity: expected a relative humidity from 0 to 100 %"
    void keep_first(std::uint64_t at, const std::string& why) {
        if (at < index) {
            index = at;
            what = why;
        }
    }
};

// The summary's share of some cases, gathered case by case (by a worker
// thread or from CSV rows) and then added to the study's Tally.
struct Share {
    FailedCases no_root, not_converged, converged_outside;
    std::uint64_t converged_slipped = 0;        // converged, not physical for a slip in the deck
    std::array<FailedCases, SLIP_KINDS> slips;  // the cases with each kind of slip in their deck
    std::vector<Outputs> in_model;           // converged inside the model
    std::vector<std::uint64_t> ranked_case;  // the correlations' sample: the case index
    std::vector<double> ranked;              // ... its drawn values, then TFIN and PTFIN
    FailedCases refused;                     // a case file's study: cases the converter refused
    Refusal first_refusal;

    void clear();
    // Case `index` of the study, with its deck values and search outcome;
    // `at_switch` for a not_converged case that ended at the fits' switch;
    // `slips` the mask of its deck's slips (slip_mask). A converged case
    // that is not physical counts as outside the model unless its deck has
    // a slip: a CSV row does not tell the two apart when it has both.
    void add(const SummaryShape& shape, std::uint64_t index, const DeckValues& d, SearchEnd end,
             bool physical, const Outputs& outputs, bool at_switch = false, unsigned slips = 0);
    // Case `index` of a case file's study, with its varied values in key
    // order, as add() takes a deck's.
    void add(const SummaryShape& shape, std::uint64_t index, std::span<const double> values, SearchEnd end,
             bool physical, const Outputs& outputs, bool at_switch);
    // A case of a case file's study that the converter refused, and why.
    void add_refused(std::uint64_t index, std::span<const double> values, const std::string& why);

private:
    void add_values(const SummaryShape& shape, std::uint64_t index, std::span<const double> values, SearchEnd end,
                    bool physical, const Outputs& outputs, bool at_switch, unsigned slips);
};

// The correlations of one drawn value with one output over the sample
// (NaN where there is none: a constant value, too few cases).
struct Influence {
    double pearson = 0, spearman = 0, prcc = 0, srrc = 0;
};

// The figures of the summary, made by Tally::text().
struct SummaryFigures {
    std::uint64_t in_model = 0;  // converged cases inside the model
    // Per output: a Monte Carlo study's whole spread; a grid's count, min
    // and max alone.
    std::array<Spread, OUTPUT_COUNT> spread{};
    // Wilks' bound (Monte Carlo): its order (0: too few cases), the cases
    // that order needs, the cases without a result inside the model (which
    // count beyond the bound), and whether it is given.
    std::uint64_t order = 0, needs = 0, beyond = 0;
    bool bound_given = false;
    // Per output: the bound's lower and upper ends (NaN for the end a
    // one-sided bound leaves open).
    std::array<std::array<double, 2>, OUTPUT_COUNT> bound{};
    // The correlations' sample: its cases and its stride.
    std::uint64_t sample = 0, stride = 0;
    // Per varied value, per correlated output (TFIN, PTFIN).
    std::vector<std::array<Influence, CORRELATED_OUTPUTS>> influence;
    // The rank regression's R^2 per correlated output.
    std::array<double, CORRELATED_OUTPUTS> r2{};
};

// What the study's picture marks, from the summary.
using SummaryMarks = PlotMarks;

// The figures of a study of shape.cases cases, fed in shares (any order).
// A Monte Carlo study keeps the four outputs of every converged case
// inside the model (SUMMARY_BYTES_PER_CASE), set aside for all cases at
// the start, and the correlations' sample (MAX_RANKED_CASES). A grid
// study keeps its minima and maxima alone.
class Tally {
public:
    // A case file's study names its keys in `keys`; a deck's study leaves it
    // empty, and its lines name the deck's variables.
    // `bound` sets Wilks' bound.
    explicit Tally(SummaryShape shape, KeyColumns keys = {}, BoundSettings bound = {});

    std::uint64_t cases() const { return shape_.cases; }
    FailedCases no_root, not_converged, converged_outside;
    std::uint64_t converged_slipped = 0;
    std::array<FailedCases, SLIP_KINDS> slips;
    FailedCases refused;  // a case file's study
    Refusal first_refusal;

    void add(const Share& share);
    // A converged case inside the model.
    void add_in_model(const Outputs& outputs);
    // ... of TFIN and PTFIN alone (PVFIN and PAFIN 0).
    void add_in_model(double TFIN, double PTFIN) { add_in_model(Outputs{TFIN, PTFIN, 0.0, 0.0}); }

    // The summary lines (each ending in a line feed). Makes the figures,
    // sorting the kept values; call it once.
    std::string text();
    // The figures, the settings, the shape and the names, once text() has run.
    const SummaryFigures& figures() const { return figures_; }
    const BoundSettings& bound_settings() const { return bound_; }
    const SummaryShape& shape() const { return shape_; }
    const KeyColumns& key_columns() const { return keys_; }
    // What the picture marks; valid after text().
    SummaryMarks marks() const;

private:
    std::string endings_text() const;
    std::string spread_text() const;
    std::string bound_text() const;
    std::string ranking_text() const;
    std::string moments_text() const;
    void make_figures();
    void make_bounds();
    void make_correlations();

    SummaryShape shape_;
    KeyColumns keys_;
    BoundSettings bound_;
    SummaryFigures figures_;
    double TFIN_median_ = 0, PTFIN_median_ = 0;  // the text's medians: the mean of the middle two
    Outputs min_{}, max_{};
    std::array<std::vector<double>, OUTPUT_COUNT> values_;  // Monte Carlo: every in-model case's
    std::vector<std::uint64_t> ranked_case_;
    std::vector<double> ranked_;
    // The ranking's room, set aside (never touched) from the start and
    // given back just before the ranking needs it, so that a study without
    // it fails before its first row, not after its last.
    std::unique_ptr<char[]> ranking_room_;
};

}  // namespace vaultmix::sweep
