#include "run/outside_warnings.hpp"

#include <charconv>

#include "model/correlations.hpp"
#include "model/residual.hpp"
#include "report/line_sink.hpp"

namespace vaultmix {
namespace {

// The correlations' range warnings of an evaluation made only to explain.
class DiscardSink final : public LineSink {
public:
    void put_line(int, const char*, std::size_t) override {}
};

// A deck value as it was read, shortest form.
std::string value(double v) {
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// A computed figure to five significant digits.
std::string figure(double v) {
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 5).ptr);
}

std::string named(const char* name, double v, const char* unit) {
    return std::string(name) + " = " + value(v) + " " + unit;
}

std::string air_mass_warning(const DeckValues& d, const MixState& s) {
    DiscardSink none;
    const double PVAP0 = PSAT(none, d.TCONT);
    std::string w = "vaultmix: warning: the air mass MAIR = " + figure(s.MAIR) + " kg is negative: ";
    if (d.PCONT < PVAP0) {
        return w + "the total pressure " + named("PCONT", d.PCONT, "Pa") +
               " is below the vapour pressure " + figure(PVAP0) + " Pa at " +
               named("TCONT", d.TCONT, "degrees C") +
               "; PCONT must be in Pa (1 bar is 1E5 Pa) and TCONT in degrees C, not in kelvin\n";
    }
    return w + "the containment values " + named("VCONT", d.VCONT, "m3") + ", " +
           named("PCONT", d.PCONT, "Pa") + " and " + named("TCONT", d.TCONT, "degrees C") +
           " give no air; the volume must be positive and TCONT above " + value(-KELVIN_OFFSET) +
           " degrees C\n";
}

std::string water_mass_warning(const DeckValues& d, const MixState& s) {
    return "vaultmix: warning: the water mass MWAT = " + figure(s.MWAT) +
           " kg is negative: the released liquid " + named("VPS", d.VPS, "m3") + " / " +
           named("VSPPS", d.VSPPS, "m3/kg") + " and the vapour in " + named("VCONT", d.VCONT, "m3") +
           " must add up to a positive mass; volumes and the specific volume must be positive\n";
}

std::string quality_low_warning(const DeckValues& d, const MixState& s, const SearchResult& r) {
    return "vaultmix: warning: the final vapour quality XQUAL = " + figure(s.XQUAL) +
           " is below 0: at the final temperature " + figure(r.TFIN) + " degrees C the water, MWAT = " +
           figure(s.MWAT) + " kg, does not fit as liquid in VCONT + VPS = " + figure(s.VTOT) +
           " m3; the released liquid's " + named("VSPPS", d.VSPPS, "m3/kg") + " and " +
           named("UPS", d.UPS, "J/kg") +
           " likely disagree: take both from the steam tables at its pressure and temperature\n";
}

std::string quality_high_warning(const DeckValues& d, const MixState& s, const SearchResult& r) {
    return "vaultmix: warning: the final vapour quality XQUAL = " + figure(s.XQUAL) +
           " is not between 0 and 1: at the final temperature " + figure(r.TFIN) +
           " degrees C all the water, MWAT = " + figure(s.MWAT) +
           " kg, would be superheated vapour, which the saturated-mixture balance does not cover; "
           "the released liquid " + named("VPS", d.VPS, "m3") + " / " + named("VSPPS", d.VSPPS, "m3/kg") +
           " is too little water for " + named("UPS", d.UPS, "J/kg") + "\n";
}

}  // namespace

OutsideModel check_run(const MixState& state, const SearchResult& result) {
    OutsideModel outside = check_outside_model(state);
    if (result.end == SearchEnd::no_root) {
        outside.quality_below_zero = false;
        outside.quality_above_one = false;
    }
    return outside;
}

std::string outside_model_warnings(const DeckValues& deck, const MixState& state,
                                   const SearchResult& result, const OutsideModel& outside) {
    std::string lines;
    if (outside.air_mass_negative) {
        lines += air_mass_warning(deck, state);
    }
    if (outside.water_mass_negative) {
        lines += water_mass_warning(deck, state);
    }
    if (outside.quality_below_zero) {
        lines += quality_low_warning(deck, state, result);
    }
    if (outside.quality_above_one) {
        lines += quality_high_warning(deck, state, result);
    }
    return lines;
}

std::string no_root_hint(const DeckValues& deck, const MixState& state) {
    DiscardSink none;
    MixState copy = state;
    const ValidityRange range = validity_range(state.properties);
    const std::string low = value(range.low) + " degrees C";
    const std::string high = value(range.high) + " degrees C";
    const char* const cover = state.properties == PropertySet::fits ? "the property fits cover" : "IF97 covers";
    const double F5 = FRES(none, copy, range.low);
    const double F200 = FRES(none, copy, range.high);
    const double mixture5 = state.UTOT - F5;
    const double mixture200 = state.UTOT - F200;
    const std::string held = "the inventory holds ";
    if (F200 > 0.0) {
        return "vaultmix: hint: " + held + "more energy (UTOT = " + figure(state.UTOT) +
               " J) than its air and water as a mixture at " + high + " (" + figure(mixture200) +
               " J): the final state would be hotter than " + cover + "; most often "
               "the released liquid's " + named("UPS", deck.UPS, "J/kg") + " is too high or " +
               named("VPS", deck.VPS, "m3") + " too large for " + named("VCONT", deck.VCONT, "m3") + "\n";
    }
    // A containment temperature beyond the fits is the likelier cause then.
    const std::string containment =
        deck.TCONT > range.high ? named("TCONT", deck.TCONT, "degrees C") + " (a temperature in kelvin?) or " : "";
    return "vaultmix: hint: " + held + "less energy (UTOT = " + figure(state.UTOT) +
           " J) than its air and water as a mixture at " + low + " (" + figure(mixture5) +
           " J): the final state would be colder than " + cover + "; most often " +
           containment + "the released liquid's " + named("UPS", deck.UPS, "J/kg") +
           " is too low (it must be in J/kg, not kJ/kg, and written without thousands "
           "separators: 1,603,802 reads as 1), or " + named("TCONT", deck.TCONT, "degrees C") +
           " or " + named("TREFK", deck.TREFK, "K") + " is not in its unit\n";
}

}  // namespace vaultmix
