// The study's summary on standard error: cases by ending, the ranges of the
// varied values where cases failed, and the spread of the final temperature
// and pressure over the converged cases inside the model. A Monte Carlo
// study adds the one-sided 95 %/95 % upper bound of the final pressure by
// Wilks' order statistics over all cases and the drawn values ranked by
// Spearman's rank correlation with the final pressure. The same text comes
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
#include "sweep/study.hpp"

namespace vaultmix::sweep {

// The rank r (1 = the largest) of the order statistic of n samples that is
// a one-sided upper bound of the `coverage` quantile with at least
// `confidence`: the largest r with P(at least r of n samples above the
// quantile) >= confidence. 0 when n is too small (n < 59 for 95/95).
std::uint64_t wilks_rank(std::uint64_t n, double coverage = 0.95, double confidence = 0.95);

// The most cases one run may summarise: the summary keeps up to about
// 8.4 bytes a case (see Tally), so this bounds it near 850 MB.
inline constexpr std::uint64_t MAX_SUMMARY_CASES = 100'000'000;

// Spearman's correlation runs over every case of a study of up to this
// many cases, and over every s-th case (s = ceil(cases / this)) of a
// larger one: at most this many cases kept, 8 bytes for the index and 8
// for each drawn value and PTFIN (at most 72 MB with all seven drawn).
inline constexpr std::uint64_t MAX_RANKED_CASES = 1'000'000;
// What the ranking takes for a moment at the end, per case of Spearman's
// sample: the order, the two columns, their ranks and the sort's indices.
inline constexpr std::uint64_t RANKING_BYTES_PER_CASE = 48;

// What the summary is about: the whole study's case count, its kind and
// its varied variables (grid axes or draws, in the order given): deck
// variables, or for a case file's study the indexes of its keys.
struct SummaryShape {
    std::uint64_t cases = 0;
    bool monte_carlo = false;
    std::vector<int> varied;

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
    std::vector<double> TFIN, PTFIN;         // converged inside the model (Monte Carlo only)
    std::vector<std::uint64_t> ranked_case;  // Spearman's sample: the case index
    std::vector<double> ranked;              // ... its drawn values, then PTFIN
    FailedCases refused;                     // a case file's study: cases the converter refused
    Refusal first_refusal;

    void clear();
    // Case `index` of the study, with its deck values and search outcome;
    // `at_switch` for a not_converged case that ended at the fits' switch;
    // `slips` the mask of its deck's slips (slip_mask). A converged case
    // that is not physical counts as outside the model unless its deck has
    // a slip: a CSV row does not tell the two apart when it has both.
    void add(const SummaryShape& shape, std::uint64_t index, const DeckValues& d, SearchEnd end,
             bool physical, double TFIN, double PTFIN, bool at_switch = false, unsigned slips = 0);
    // Case `index` of a case file's study, with its varied values in key
    // order, as add() takes a deck's.
    void add(const SummaryShape& shape, std::uint64_t index, std::span<const double> values, SearchEnd end,
             bool physical, double TFIN, double PTFIN, bool at_switch);
    // A case of a case file's study that the converter refused, and why.
    void add_refused(std::uint64_t index, std::span<const double> values, const std::string& why);

private:
    void add_values(const SummaryShape& shape, std::uint64_t index, std::span<const double> values, SearchEnd end,
                    bool physical, double TFIN, double PTFIN, bool at_switch, unsigned slips);
};

// The figures of a study of shape.cases cases, fed in shares (any order).
// A Monte Carlo study keeps only what its summary needs: the smallest
// cases/2 + 1 values of TFIN and of PTFIN (enough for an exact median of
// any subset), the wilks_rank(cases) largest values of PTFIN (about 8.4
// bytes a case at most), and Spearman's sample (MAX_RANKED_CASES). A grid
// study keeps its minima and maxima alone.
class Tally {
public:
    // A case file's study names its keys in `keys`; a deck's study leaves it
    // empty, and its lines name the deck's variables.
    explicit Tally(SummaryShape shape, KeyColumns keys = {});

    std::uint64_t cases() const { return shape_.cases; }
    FailedCases no_root, not_converged, converged_outside;
    std::uint64_t converged_slipped = 0;
    std::array<FailedCases, SLIP_KINDS> slips;
    FailedCases refused;  // a case file's study
    Refusal first_refusal;

    void add(const Share& share);
    // A converged case inside the model.
    void add_in_model(double TFIN, double PTFIN);

    // The summary lines (each ending in a line feed). Reorders the kept values.
    std::string text();

private:
    std::string endings_text() const;
    std::string spread_text();
    std::string bound_text();
    std::string ranking_text();

    SummaryShape shape_;
    KeyColumns keys_;
    std::uint64_t in_model_ = 0;
    std::uint64_t low_capacity_;  // cases / 2 + 1 (Monte Carlo)
    std::uint64_t top_capacity_;  // wilks_rank(cases) (Monte Carlo)
    double TFIN_min_ = 0, TFIN_max_ = 0, PTFIN_min_ = 0, PTFIN_max_ = 0;
    std::vector<double> TFIN_low_, PTFIN_low_;  // max-heaps of the smallest values
    std::vector<double> PTFIN_top_;             // min-heap of the largest values
    std::vector<std::uint64_t> ranked_case_;
    std::vector<double> ranked_;
    // The ranking's room, set aside (never touched) from the start and
    // given back just before the ranking needs it, so that a study without
    // it fails before its first row, not after its last.
    std::unique_ptr<char[]> ranking_room_;
};

}  // namespace vaultmix::sweep
