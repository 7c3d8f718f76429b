#include "run/property_hints.hpp"

#include <charconv>

#include "model/fits_switch.hpp"
#include "model/outside_model.hpp"

namespace vaultmix {
namespace {

// A figure with `digits` decimals, or significant digits in general form.
std::string fixed(double v, int digits) {
    char buf[64];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, digits).ptr);
}

std::string signed_joules(double v) {
    char buf[64];
    const std::string text(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 5).ptr);
    return (v > 0.0 ? "+" : "") + text + " J";
}

}  // namespace

std::string if97_answer(const DeckValues& deck) {
    MixState state;
    state.properties = PropertySet::if97;
    const double RAIR = start_up(deck, state);
    const SearchResult r = search_equilibrium(state, RAIR);
    if (r.end != SearchEnd::converged || check_outside_model(state, r.XQUAL).any()) {
        return "";
    }
    return "with --properties if97 the equilibrium is " + fixed(r.TFIN, 2) + " degrees C, " +
           fixed(r.PTFIN / 1e6, 4) + " MPa";
}

std::string switch_hint(const DeckValues& deck, const MixState& state, const SearchResult& result) {
    if (!ended_at_fits_switch(state, result)) {
        return "";
    }
    const SwitchJump jump = fits_switch_jump(state);
    std::string line = "vaultmix: hint: the search ended at the fits' switch at 100 degrees C: F(T) jumps from " +
                       signed_joules(jump.below) + " just below 100 degrees C to " + signed_joules(jump.at) +
                       " at 100, where the vapour-volume fit changes tables; no temperature balances the "
                       "energy with the fitted properties, and the final block shows the state at the switch";
    const std::string answer = if97_answer(deck);
    line += answer.empty() ? "; --properties if97 finds no equilibrium either" : "; " + answer;
    return line + "\n";
}

std::string with_if97_answer(std::string hint, const DeckValues& deck, const MixState& state) {
    if (state.properties != PropertySet::fits || hint.empty() || hint.back() != '\n') {
        return hint;
    }
    const std::string answer = if97_answer(deck);
    if (!answer.empty()) {
        hint.pop_back();
        hint += "; " + answer + "\n";
    }
    return hint;
}

std::string property_set_note(PropertySet set, const char* program) {
    if (set == PropertySet::fits) {
        return "";
    }
    return std::string(program) + ": note: saturated-water properties from IAPWS-IF97 (--properties if97), valid from "
           "0.01 to 350 degrees C\n";
}

}  // namespace vaultmix
