// A parameter study: the base deck, the varied deck values and how each
// case's seven values follow from its index. A grid study runs every
// combination of one or two value lists (the first varies fastest); a Monte
// Carlo study draws each varied value of case i from its own generator,
// seeded from (seed, i), so a case never depends on the order or the thread
// it runs in; a Latin hypercube places that draw inside the stratum the
// case takes (sampling.hpp).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run/startup.hpp"

namespace vaultmix::sweep {

inline constexpr int VARIABLE_COUNT = 7;
// Deck order: VCONT PCONT TCONT TREFK VPS VSPPS UPS.
inline constexpr std::array<std::string_view, VARIABLE_COUNT> VARIABLE_NAMES = {
    "VCONT", "PCONT", "TCONT", "TREFK", "VPS", "VSPPS", "UPS"};
inline constexpr std::array<std::string_view, VARIABLE_COUNT> VARIABLE_UNITS = {
    "m3", "Pa", "°C", "K", "m3", "m3/kg", "J/kg"};

// The most values one study varies: a deck's seven, or a case file's keys.
inline constexpr int MAX_VARIED = 16;

// The variable's index in deck order, or nothing.
std::optional<int> variable_index(std::string_view name);

double& value_of(DeckValues& deck, int variable);
double value_of(const DeckValues& deck, int variable);

// One swept variable of a grid study: a list of values, or a range whose
// values are computed when needed (so a long range takes no memory).
struct GridAxis {
    int variable = 0;
    std::vector<double> values;  // a list; empty for a range
    double from = 0.0, to = 0.0;
    std::uint64_t points = 0;    // a range's N
    bool logarithmic = false;    // from FROM:TO:N:log

    std::uint64_t size() const { return values.empty() ? points : values.size(); }
    // Value k < size(): the range's ends exactly as given.
    double value(std::uint64_t k) const;
};

// One drawn variable of a Monte Carlo study.
struct Draw {
    enum class Kind { uniform, normal, triangular, lognormal, truncnormal, choice };
    int variable = 0;
    Kind kind = Kind::uniform;
    double a = 0.0;  // uniform, triangular: low end; normal, truncnormal: mean; lognormal: median
    double b = 0.0;  // uniform, triangular: high end; normal, truncnormal: SD; lognormal: geometric SD
    double c = 0.0;  // triangular: mode; truncnormal: low end
    double d = 0.0;  // truncnormal: high end
    std::vector<double> choices;  // choice: its values, each as likely
};

// How a Monte Carlo study draws: each case on its own (random), or a Latin
// hypercube, each variable's N strata of equal probability taken by one
// case each.
enum class Sampling { random, latin_hypercube };

struct Study {
    DeckValues base;
    std::vector<GridAxis> axes;  // grid study: one or two
    std::vector<Draw> draws;     // Monte Carlo study: one or more
    std::uint64_t samples = 0;   // Monte Carlo: number of cases
    std::uint64_t seed = 0;
    Sampling sampling = Sampling::random;
    // A case file's study: an axis's or a draw's `variable` is its index
    // here, the key it varies ("release.primary.mass"), with the unit its
    // CSV column and summary show ("kg"); `case_fingerprint` stands for the
    // case file and how the values are read. Empty for a deck's study.
    std::vector<std::string> keys;
    std::vector<std::string> key_units;
    std::uint64_t case_fingerprint = 0;

    bool monte_carlo() const { return !draws.empty(); }
    bool case_file() const { return !keys.empty(); }
    std::uint64_t case_count() const;
    // The seven deck values of case `index` (0-based, < case_count()); a
    // case file's study gives `base` unchanged (see varied_values).
    DeckValues case_values(std::uint64_t index) const;
    // The varied values of case `index`, in the order of the axes or the
    // draws: out[k] for axis or draw k (at most MAX_VARIED).
    void varied_values(std::uint64_t index, double* out) const;
};

// The study's tag in every CSV row: its kind and varied variables, then a
// fingerprint of everything that makes its cases (base deck, values or
// draws, samples, seed), e.g. "mc:VPS:TCONT:3f09c2a1d4e5b6c7" or
// "grid:VPS*30*log:TCONT*3:..." (a grid axis with its size); a Latin
// hypercube is "mc:lhs:VPS:TCONT:..."; a case file's study is
// "case-mc:..." or "case-grid:..." with its keys. Parts of one study share
// it; other studies differ.
std::string study_tag(const Study& study);

// The study's outline back from its tag: the draws' variables, or the grid
// axes' variables, sizes and spacing (no values) and the sampling; false
// when `tag` is not a study's tag.
bool study_from_tag(std::string_view tag, Study& study);

// Parses the VALUES of a grid variable: FROM:TO:N, FROM:TO:N:log or a comma
// list. Returns an error text naming what is wrong, or "" on success.
std::string parse_grid_values(std::string_view text, GridAxis& axis);

// Parses a distribution: uniform:A:B, normal:MEAN:SD, triangular:A:MODE:B,
// lognormal:MEDIAN:GSD, truncnormal:MEAN:SD:A:B or choice:A,B,C. Returns
// an error text or "".
std::string parse_draw(std::string_view text, Draw& draw);

// Parses a whole decimal number as a double (finite only).
bool parse_real(std::string_view text, double& x);

}  // namespace vaultmix::sweep
