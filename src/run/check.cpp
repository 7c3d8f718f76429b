#include "run/check.hpp"

#include <cstdlib>
#include <unistd.h>

#include "model/correlations.hpp"
#include "model/water_state.hpp"
#include "run/deck_channel.hpp"
#include "run/deck_table.hpp"
#include "run/plausibility.hpp"
#include "run/traceback.hpp"
#include "run/vaultmix.hpp"

namespace vaultmix {
namespace {

// Padded to `width` characters as a terminal shows them: a UTF-8
// continuation byte takes no column.
std::string padded(std::string text, std::size_t width) {
    std::size_t columns = 0;
    for (const char c : text) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (columns < width) text.append(width - columns, ' ');
    return text;
}

std::string values_block(const DeckValues& d) {
    std::string t = "Deck values\n";
    for (const DeckEntry& e : deck_table()) {
        t += "  " + padded(e.name, 6) + " = " + padded(value_text(d.*e.field), 24) +
             padded(e.symbol, 7) + e.meaning + "\n";
    }
    return t;
}

std::string inventory_block(const DeckValues& d, const MixState& s) {
    DiscardSink none;
    const double MVAP0 = d.VCONT / VVSAT(none, d.TCONT);
    const double MPS = d.VPS / d.VSPPS;
    const struct {
        const char* what;
        const char* name;
        double v;
        const char* unit;
    } rows[] = {{"air", "MAIR", s.MAIR, "kg"},
                {"vapour in the containment", "MVAP0", MVAP0, "kg"},
                {"primary-system liquid", "MPS", MPS, "kg"},
                {"total internal energy", "UTOT", s.UTOT, "J"}};
    std::string t = "\nInitial inventory\n";
    for (const auto& r : rows) {
        t += "  " + padded(r.what, 27) + padded(r.name, 6) + " = " + figure_text(r.v, 8) + " " + r.unit + "\n";
    }
    return t;
}

std::string water_block(const WaterState& w) {
    std::string t = "\nPrimary-system water (VSPPS and UPS together, by IAPWS-IF97)\n  ";
    const std::string at = figure_text(w.p / 1e6, 5) + " MPa and " + figure_text(w.T, 5) + " °C";
    switch (w.phase) {
    case WaterPhase::liquid:
        t += (w.p <= w.psat * 1.001 ? "saturated liquid at " : "compressed liquid at ") + at +
             " (saturation pressure " + figure_text(w.psat / 1e6, 5) + " MPa)";
        break;
    case WaterPhase::mixture:
        t += "a liquid-vapour mixture at " + at + ", vapour quality " + figure_text(w.quality, 4);
        break;
    case WaterPhase::none:
        t += "no water state: neither a liquid up to 100 MPa nor a liquid-vapour mixture "
             "from 0.01 to 350 °C has this volume and energy";
        break;
    }
    return t + "\n";
}

}  // namespace

std::string check_text(const DeckValues& deck, PropertySet set, int& implausible) {
    DiscardSink none;
    MixState state;
    state.properties = set;
    start_up(none, deck, state);
    const WaterState water = find_water_state(deck.VSPPS, deck.UPS);
    const std::vector<std::string> findings = implausibilities(deck, state, water);
    implausible = static_cast<int>(findings.size());
    std::string t = values_block(deck) + inventory_block(deck, state) + water_block(water);
    t += "\nImplausible\n";
    if (findings.empty()) t += "  nothing\n";
    for (const std::string& f : findings) t += "  - " + f + "\n";
    return t;
}

void CHECK(PropertySet set) {
    name_routines(program_routines());
    DeckFile file;
    file.open_read_only(DECK_NAME);
    DeckChannel deck(file, false);
    DeckValues values;
    read_deck(deck, values);
    file.close();
    int implausible = 0;
    const std::string text = check_text(values, set, implausible);
    if (write_all(STDOUT_FILENO, text.data(), text.size()) != 0) {
        const char* failed = "vaultmix: cannot write to standard output\n";
        write_stderr_text(failed, std::char_traits<char>::length(failed));
        std::_Exit(STATUS_WRITE_FAILURE);
    }
    std::_Exit(implausible == 0 ? 0 : STATUS_IMPLAUSIBLE);
}

}  // namespace vaultmix
