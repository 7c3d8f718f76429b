#include "run/check.hpp"

#include <cstdlib>
#include <unistd.h>
#include <vector>

#include "model/water_state.hpp"
#include "run/deck_channel.hpp"
#include "run/deck_table.hpp"
#include "run/diagnostics.hpp"
#include "run/platform.hpp"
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

// A title line as read, cut to TITLE_SHOWN bytes at the start of a UTF-8
// character and marked when longer, its control bytes shown as '?'.
std::string shown_title(std::string title) {
    if (title.size() > TITLE_SHOWN) {
        std::size_t end = TITLE_SHOWN;
        // Back over the continuation bytes of a character the cut would split.
        const auto continues = [&](std::size_t at) {
            return (static_cast<unsigned char>(title[at]) & 0xC0) == 0x80;
        };
        for (int k = 0; k < 3 && end > 0 && continues(end); ++k) --end;
        title.resize(end);
        title += "...";
    }
    show_control_bytes_as_marks(title);
    return title;
}

std::string titles_block(const DeckTitles& titles) {
    return "Deck titles\n  " + shown_title(titles.first) + "\n  " + shown_title(titles.second) + "\n\n";
}

std::string values_block(const DeckValues& d) {
    std::string t = "Deck values\n";
    for (const DeckEntry& e : deck_table()) {
        t += "  " + padded(e.name, 6) + " = " + padded(value_text(d.*e.field), 24) +
             padded(e.symbol, 7) + e.meaning + "\n";
    }
    return t;
}

// MVAP0 as start-up makes it, on the run's property set.
std::string inventory_block(const DeckValues& d, const MixState& s) {
    SaturationProperties sat(s.properties);
    const double MVAP0 = d.VCONT / sat.VVSAT(nullptr, d.TCONT);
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
    case WaterPhase::vapour:
        t += water_state_text(w);
        break;
    case WaterPhase::none:
        t += "no water state: no liquid up to 100 MPa and the critical temperature (373.946 °C), liquid-vapour "
             "mixture from 0.01 to 350 °C or steam up to 100 MPa and 800 °C has this volume and energy";
        break;
    }
    return t + "\n";
}

// The slips under "Implausible" (`slips` is set to their number), the
// notes under "Notes" when there are any.
std::string findings_block(const std::vector<Finding>& findings, int& slips) {
    slips = 0;
    std::string implausible, notes;
    for (const Finding& f : findings) {
        (f.weight == Weight::slip ? implausible : notes) += "  - " + f.text + "\n";
        slips += f.weight == Weight::slip;
    }
    std::string t = "\nImplausible\n" + (implausible.empty() ? "  nothing\n" : implausible);
    return notes.empty() ? t : t + "\nNotes\n" + notes;
}

}  // namespace

std::string check_text(const DeckValues& deck, PropertySet set, int& implausible, const DeckTitles* titles) {
    MixState state;
    state.properties = set;
    start_up(deck, state);
    const WaterState water = find_water_state(deck.VSPPS, deck.UPS);
    const std::vector<Finding> findings = deck_findings(deck, state, water);
    std::string t = titles != nullptr ? titles_block(*titles) : "";
    t += values_block(deck) + inventory_block(deck, state) + water_block(water);
    return t + findings_block(findings, implausible);
}

int CHECK(PropertySet set) {
    DeckFile file;
    file.open_read_only(DECK_NAME);
    DeckChannel deck(file, false);
    DeckValues values;
    DeckTitles titles;
    read_deck(deck, values, &titles.first, TITLE_SHOWN + 1, &titles.second);
    file.close();
    int implausible = 0;
    const std::string text = check_text(values, set, implausible, &titles);
    if (write_all(STDOUT_FILENO, text.data(), text.size()) != 0) {
        const char* failed = "vaultmix: cannot write to standard output\n";
        write_stderr_text(failed, std::char_traits<char>::length(failed));
        return STATUS_WRITE_FAILURE;
    }
    return implausible == 0 ? 0 : STATUS_IMPLAUSIBLE;
}

}  // namespace vaultmix
