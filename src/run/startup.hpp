// The start-up sequence without the channels: read the deck's seven values,
// then compute the initial inventory, write the seven initial blocks to the
// report channel and fill MIXSTATE. The run sequence calls these on its
// channels; tests and the fuzzer call them on memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "model/mixstate.hpp"
#include "report/line_sink.hpp"
#include "run/deck_input.hpp"

namespace vaultmix {

struct DeckValues {
    double VCONT = 0.0;  // free volume of the containment, m3
    double PCONT = 0.0;  // initial total pressure, Pa
    double TCONT = 0.0;  // initial containment temperature, degrees C
    double TREFK = 0.0;  // reference temperature of zero air internal energy, K
    double VPS = 0.0;    // primary-system volume, m3
    double VSPPS = 0.0;  // primary-system liquid specific volume, m3/kg
    double UPS = 0.0;    // primary-system liquid specific internal energy, J/kg
};

// Title, four containment values, title, three primary-system values.
// With `title`, the first `title_kept` bytes of the first title line (as far
// as it goes) are kept there; with `second`, those of the second.
void read_deck(DeckInput& deck, DeckValues& values, std::string* title = nullptr,
               std::size_t title_kept = 0, std::string* second = nullptr);

// Fills state (TREFK from the deck) and returns RAIR. The vapour properties
// come from state.properties, which the caller sets first. With `out`, the
// seven initial blocks and the range warnings go there as the run writes
// them; without, the figures alone.
double start_up(LineSink& out, const DeckValues& deck, MixState& state);
double start_up(const DeckValues& deck, MixState& state);

// The entry of the function that makes the start-up's lines, for the
// routine table of a traceback.
std::uintptr_t start_up_entry();

}  // namespace vaultmix
