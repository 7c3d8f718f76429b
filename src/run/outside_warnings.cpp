#include "run/outside_warnings.hpp"

#include <bit>
#include <charconv>

#include "model/correlations.hpp"
#include "model/residual.hpp"
#include "report/shortest_form.hpp"
#include "run/deck_table.hpp"

namespace vaultmix {
namespace {

// A computed figure to five significant digits.
std::string figure(double v) {
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 5).ptr);
}

std::string named(const char* name, double v, const char* unit) {
    return std::string(name) + " = " + shortest_text(v) + " " + unit;
}

std::string air_mass_warning(const DeckValues& d, const MixState& s) {
    const double PVAP0 = PSAT(nullptr, d.TCONT);
    std::string w = "vaultmix: warning: the air mass MAIR = " + figure(s.MAIR) + " kg is negative: ";
    if (d.PCONT < PVAP0) {
        return w + "the total pressure " + named("PCONT", d.PCONT, "Pa") +
               " is below the vapour pressure " + figure(PVAP0) + " Pa at " +
               named("TCONT", d.TCONT, "degrees C") +
               "; PCONT must be in Pa (1 bar is 1E5 Pa) and TCONT in degrees C, not in kelvin\n";
    }
    return w + "the containment values " + named("VCONT", d.VCONT, "m3") + ", " +
           named("PCONT", d.PCONT, "Pa") + " and " + named("TCONT", d.TCONT, "degrees C") +
           " give no air; the volume must be positive and TCONT above " + shortest_text(-KELVIN_OFFSET) +
           " degrees C\n";
}

std::string water_mass_warning(const DeckValues& d, const MixState& s) {
    return "vaultmix: warning: the water mass MWAT = " + figure(s.MWAT) +
           " kg is negative: the released liquid " + named("VPS", d.VPS, "m3") + " / " +
           named("VSPPS", d.VSPPS, "m3/kg") + " and the vapour in " + named("VCONT", d.VCONT, "m3") +
           " must add up to a positive mass; volumes and the specific volume must be positive\n";
}

std::string quality_low_warning(const DeckValues& d, const MixState& s, const SearchResult& r) {
    return "vaultmix: warning: the final vapour quality XQUAL = " + figure(r.XQUAL) +
           " is below 0: at the final temperature " + figure(r.TFIN) + " degrees C the water, MWAT = " +
           figure(s.MWAT) + " kg, does not fit as liquid in VCONT + VPS = " + figure(s.VTOT) +
           " m3; the released liquid's " + named("VSPPS", d.VSPPS, "m3/kg") + " and " +
           named("UPS", d.UPS, "J/kg") +
           " likely disagree: take both from the steam tables at its pressure and temperature\n";
}

std::string quality_high_warning(const DeckValues& d, const MixState& s, const SearchResult& r) {
    return "vaultmix: warning: the final vapour quality XQUAL = " + figure(r.XQUAL) +
           " is not between 0 and 1: at the final temperature " + figure(r.TFIN) +
           " degrees C all the water, MWAT = " + figure(s.MWAT) +
           " kg, would be superheated vapour, which the saturated-mixture balance does not cover; "
           "the released liquid " + named("VPS", d.VPS, "m3") + " / " + named("VSPPS", d.VSPPS, "m3/kg") +
           " is too little water for " + named("UPS", d.UPS, "J/kg") + "\n";
}

InventoryFaults inventory_faults(const DeckValues& d, const MixState& s) {
    return check_inventory(s, d.VCONT, d.VPS, d.VSPPS);
}

// The faults of the inventory that start-up makes of `deck` on `set`.
InventoryFaults faults_of(const DeckValues& deck, PropertySet set) {
    MixState state;
    state.properties = set;
    start_up(deck, state);
    return inventory_faults(deck, state);
}

// "A = 1 m3", "A = 1 m3 and B = 2 Pa", "A, B and C".
std::string listed(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        text += i == 0 ? "" : i + 1 == items.size() ? " and " : ", ";
        text += items[i];
    }
    return text;
}

std::string inventory_text(const DeckValues& d, const MixState& s, const InventoryFaults& f) {
    std::vector<std::string> infinite;
    const std::pair<bool, std::string> totals[] = {
        {f.MAIR_not_finite, "MAIR = " + figure(s.MAIR) + " kg"},
        {f.MWAT_not_finite, "MWAT = " + figure(s.MWAT) + " kg"},
        {f.UTOT_not_finite, "UTOT = " + figure(s.UTOT) + " J"}};
    for (const auto& [failed, text] : totals) {
        if (failed) infinite.push_back(text);
    }
    std::vector<std::string> facts;
    if (!infinite.empty()) {
        facts.push_back(listed(infinite) + (infinite.size() == 1 ? " is" : " are") + " not finite");
    }
    if (f.VCONT_not_positive) facts.push_back(named("VCONT", d.VCONT, "m3") + " is not positive");
    if (f.VSPPS_not_positive) facts.push_back(named("VSPPS", d.VSPPS, "m3/kg") + " is not positive");
    if (f.VPS_negative) facts.push_back(named("VPS", d.VPS, "m3") + " is negative");

    const std::vector<int> causes = inventory_causes(d, s.properties);
    std::vector<std::string> names;
    std::string rules;
    for (const int i : causes) {
        const DeckEntry& e = deck_table()[i];
        names.push_back(named(e.name, d.*e.field, e.unit));
        rules += std::string(rules.empty() ? ": " : "; ") + e.rule;
    }
    return listed(facts) + (names.size() == 1 ? "; the cause is " : "; the causes are ") +
           listed(names) + rules;
}

}  // namespace

OutsideModel check_run(const DeckValues& deck, const MixState& state, const SearchResult& result) {
    OutsideModel outside = check_outside_model(state, result.XQUAL);
    const InventoryFaults f = inventory_faults(deck, state);
    if (result.end == SearchEnd::no_root || f.any()) {
        outside.quality_below_zero = false;
        outside.quality_above_one = false;
    }
    if (f.any()) {
        outside.inventory_unusable = true;
        outside.air_mass_negative &= !f.MAIR_not_finite && !f.VCONT_not_positive;
        outside.water_mass_negative &=
            !f.MWAT_not_finite && !f.VCONT_not_positive && !f.VSPPS_not_positive && !f.VPS_negative;
    }
    return outside;
}

std::string inventory_fault_text(const DeckValues& deck, const MixState& state) {
    const InventoryFaults f = inventory_faults(deck, state);
    return f.any() ? inventory_text(deck, state, f) : "";
}

std::vector<int> inventory_causes(const DeckValues& deck, PropertySet properties) {
    const unsigned ALL = (1u << deck_table().size()) - 1;
    if (!faults_of(deck, properties).any()) {
        return {};
    }
    // Sets of values in growing size: the first size that clears every
    // fault names the causes.
    for (int size = 1; size <= std::popcount(ALL); ++size) {
        unsigned cleared = 0;
        for (unsigned set = 1; set <= ALL; ++set) {
            if (std::popcount(set) != size) continue;
            DeckValues ordinary = deck;
            for (std::size_t i = 0; i < deck_table().size(); ++i) {
                if (set & (1u << i)) ordinary.*deck_table()[i].field = deck_table()[i].ordinary;
            }
            if (!faults_of(ordinary, properties).any()) cleared |= set;
        }
        if (cleared != 0) {
            std::vector<int> causes;
            for (std::size_t i = 0; i < deck_table().size(); ++i) {
                if (cleared & (1u << i)) causes.push_back(static_cast<int>(i));
            }
            return causes;
        }
    }
    return {};
}

std::string outside_model_warnings(const DeckValues& deck, const MixState& state,
                                   const SearchResult& result, const OutsideModel& outside) {
    std::string lines;
    if (outside.inventory_unusable) {
        lines += "vaultmix: warning: the initial inventory is outside the model: " +
                 inventory_text(deck, state, inventory_faults(deck, state)) + "\n";
    }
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
    if (inventory_faults(deck, state).any()) {
        return "";
    }
    MixState copy = state;
    const ValidityRange range = validity_range(state.properties);
    const std::string low = shortest_text(range.low) + " degrees C";
    const std::string high = shortest_text(range.high) + " degrees C";
    const char* const cover = state.properties == PropertySet::fits ? "the property fits cover" : "IF97 covers";
    const double F5 = FRES(nullptr, copy, range.low).F;
    const double F200 = FRES(nullptr, copy, range.high).F;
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
