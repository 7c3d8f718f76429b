// Physical limits of the drawn values.
#include "sweep/draw_limits.hpp"

#include <cstdio>
#include <limits>

#include "report/shortest_form.hpp"
#include "sweep/distributions.hpp"

namespace vaultmix::sweep {
namespace {

// The ranges and range_words test an unbounded end by equality with this infinity, so every
// unlimited end must be this value.
constexpr double INF = std::numeric_limits<double>::infinity();

const char* kind_name(Draw::Kind kind) {
    // Indexed by the kind's integer value, so the names must stay in the order of Draw::Kind's
    // enumerators.
    const char* const names[] = {"uniform", "normal", "triangular", "lognormal", "truncnormal", "choice"};
    return names[static_cast<int>(kind)];
}

// `text` and the unit after a space, when there is one.
std::string with_unit(std::string text, std::string_view unit) {
    if (!unit.empty()) {
        text += ' ';
        text += unit;
    }
    return text;
}

// "above 0 m3", "at or above 0 m3", "inside 0 to 100 %".
std::string range_words(const PhysicalRange& r, double low, double high, std::string_view unit) {
    // With no upper limit only the lower end is worded, open or closed; a bounded range is worded
    // "inside" without telling open from closed ends.
    if (r.high == INF) return with_unit((r.low_open ? "above " : "at or above ") + shortest_text(low), unit);
    return with_unit("inside " + shortest_text(low) + " to " + shortest_text(high), unit);
}

}  // namespace

PhysicalRange quantity_range(Quantity q) {
    switch (q) {
    // Fields in order low, low_open, high, high_open, outside: a volume may be exactly 0 (closed
    // end), a pressure may not (open end).
    case Quantity::volume: return {0.0, false, INF, false, "a negative volume"};
    case Quantity::mass: return {0.0, false, INF, false, "a negative mass"};
    case Quantity::pressure: return {0.0, true, INF, false, "a pressure at or below 0"};
    case Quantity::specific_volume: return {0.0, true, INF, false, "a specific volume at or below 0"};
    case Quantity::specific_heat: return {0.0, true, INF, false, "a specific heat at or below 0"};
    case Quantity::temperature: return {-273.15, true, INF, false, "a temperature at or below absolute zero"};
    case Quantity::absolute_temperature: return {0.0, true, INF, false, "a temperature at or below absolute zero"};
    case Quantity::humidity: return {0.0, false, 100.0, false, "a humidity outside 0 to 100 %"};
    case Quantity::quality: return {0.0, false, 1.0, false, "a vapour quality outside 0 to 1"};
    // A specific energy has no physical limit: it falls through to the unbounded range, whose
    // empty text is never shown because nothing lies outside it.
    case Quantity::specific_energy: break;
    }
    return {-INF, false, INF, false, ""};
}

PhysicalRange deck_range(int variable) {
    // One entry per deck variable in VARIABLE_NAMES order; `variable` is used as an index without
    // a bounds check.
    const Quantity deck[VARIABLE_COUNT] = {Quantity::volume,      Quantity::pressure,
                                           Quantity::temperature, Quantity::absolute_temperature,
                                           Quantity::volume,      Quantity::specific_volume,
                                           Quantity::specific_energy};
    return quantity_range(deck[variable]);
}

std::string range_error(const Draw& draw, const PhysicalRange& r, std::string_view unit, double scale,
                        double offset) {
    double low, high;
    draw_reach(draw, low, high);
    // With scale > 0 the order of the ends is kept: a key drawn in MPa with scale 1e6 and reach
    // 0.05 to 0.2 gives 5e4 to 2e5 Pa.
    const double bare_low = scale * low + offset, bare_high = scale * high + offset;
    // At an open end, reaching the limit itself is already outside; at a closed end only going
    // past it is.
    const bool below = r.low_open ? bare_low <= r.low : bare_low < r.low;
    const bool above = r.high_open ? bare_high >= r.high : bare_high > r.high;
    if (!below && !above) return "";
    // The limits in the draw's unit.
    const double limit_low = (r.low - offset) / scale, limit_high = (r.high - offset) / scale;
    char reached[32];
    // The value shown is the low reach when both ends cross, printed with 6 significant digits.
    std::snprintf(reached, sizeof reached, "%.6g", below ? low : high);
    std::string text = std::string(kind_name(draw.kind)) + " can draw " + with_unit(reached, unit) + ", " +
                       r.outside + "; ";
    // Only a normal is offered a truncnormal; the other kinds are told the range their values must
    // keep.
    if (draw.kind != Draw::Kind::normal) {
        return text + "keep its values " + range_words(r, limit_low, limit_high, unit);
    }
    // An end that does not cross keeps the letter A or B: normal:1:1 for a volume, reaching below
    // 0, suggests truncnormal:1:1:0:B.
    const std::string cut_low = below ? shortest_text(limit_low) : "A";
    const std::string cut_high = above ? shortest_text(limit_high) : "B";
    text += "write truncnormal:" + shortest_text(draw.a) + ":" + shortest_text(draw.b) + ":" + cut_low + ":" + cut_high;
    text += below && above ? " (the normal cut at the limits)"
            : below        ? " (the normal cut at the limit, B the other end)"
                           : " (the normal cut at the limit, A the other end)";
    // A lognormal is offered only when the sole crossing is below a lower limit of 0 with no upper
    // limit and no offset, so its positive values stay positive in the range's unit.
    if (below && !above && r.low == 0.0 && r.high == INF && offset == 0.0) {
        text += " or lognormal:MEDIAN:GSD, which stays above 0";
    }
    return text;
}

}  // namespace vaultmix::sweep
