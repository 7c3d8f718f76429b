// The start-up steps in their fixed order and grouping: the vapour that
// fills the containment at its initial temperature, the air that makes up
// the rest of the pressure, the primary-system liquid, and the totals.
#include "run/startup.hpp"

#include "model/property_set.hpp"
#include "model/routine.hpp"
#include "report/layouts.hpp"
#include "report/report_observer.hpp"
#include "report/write_layout.hpp"
#include "run/deck_reader.hpp"

namespace vaultmix {

void read_deck(DeckInput& deck, DeckValues& v, std::string* title, std::size_t title_kept, std::string* second) {
    skip_line(deck, title, title_kept);
    double* const containment[] = {&v.VCONT, &v.PCONT, &v.TCONT, &v.TREFK};
    const char* const containment_names[] = {"VCONT", "PCONT", "TCONT", "TREFK"};
    read_group(deck, containment, 4, containment_names);
    skip_line(deck, second, title_kept);
    double* const primary[] = {&v.VPS, &v.VSPPS, &v.UPS};
    const char* const primary_names[] = {"VPS", "VSPPS", "UPS"};
    read_group(deck, primary, 3, primary_names);
}

namespace {

// Where the initial blocks go: to the report channel of a sink, with the
// range warnings; or nowhere.
struct ReportBlocks {
    LineSink& out;
    ReportObserver watch{out};
    template <FieldKind... Kinds>
    [[gnu::always_inline]] void block(const TypedLayout<Kinds...>& layout, const FieldValues<Kinds...>& values) {
        write_layout(out, REPORT_CHANNEL, layout, values);
    }
    RangeWatch* range_watch() { return &watch; }
};

struct NoBlocks {
    template <FieldKind... Kinds>
    void block(const TypedLayout<Kinds...>&, const FieldValues<Kinds...>&) {}
    RangeWatch* range_watch() { return nullptr; }
};

}  // namespace

// Kept out of line and unspecialised: a traceback names the run's routine
// by the entry of this very function (start_up_entry).
template <class Blocks>
VAULTMIX_ROUTINE double start_up_on(Blocks& blocks, const DeckValues& d, MixState& state) {
    RangeWatch* const watch = blocks.range_watch();
    state.TREFK = d.TREFK;
    state.VTOT = d.VCONT + d.VPS;
    SaturationProperties sat(state.properties);
    const double PVAP0 = sat.PSAT(watch, d.TCONT);
    const double VVAP0 = sat.VVSAT(watch, d.TCONT);
    const double UVAP0 = sat.UVSAT(watch, d.TCONT);
    blocks.block(FMT_VAPOUR_PROPS, {PVAP0, 1.0 / VVAP0, UVAP0});
    // The vapour fills the containment volume only; UVSAT is called again.
    const double MVAP0 = d.VCONT / VVAP0;
    const double EVAP0 = MVAP0 * sat.UVSAT(watch, d.TCONT);
    blocks.block(FMT_VAPOUR_INVENTORY, {MVAP0, EVAP0});
    const double RAIR = RAIR_VALUE;
    state.CVAIR = CPAIR - RAIR;
    blocks.block(FMT_AIR_CONSTANTS, {RAIR, state.CVAIR});
    const double PAIR0 = d.PCONT - PVAP0;
    const double RHOAIR0 = PAIR0 / ((d.TCONT + KELVIN_OFFSET) * RAIR);
    blocks.block(FMT_AIR_STATE, {PAIR0, RHOAIR0});
    const double MAIR0 = d.VCONT * RHOAIR0;
    const double EAIR0 = (MAIR0 * state.CVAIR) * ((d.TCONT + KELVIN_OFFSET) - state.TREFK);
    blocks.block(FMT_AIR_INVENTORY, {MAIR0, EAIR0});
    const double MPS = d.VPS / d.VSPPS;
    const double EPS = MPS * d.UPS;
    blocks.block(FMT_PS_INVENTORY, {MPS, EPS});
    state.MAIR = MAIR0;
    state.MWAT = MVAP0 + MPS;
    state.UTOT = (EVAP0 + EAIR0) + EPS;
    blocks.block(FMT_TOTALS, {state.MAIR, state.MWAT, state.UTOT});
    return RAIR;
}

std::uintptr_t start_up_entry() { return reinterpret_cast<std::uintptr_t>(&start_up_on<ReportBlocks>); }

double start_up(LineSink& out, const DeckValues& d, MixState& state) {
    ReportBlocks blocks{out};
    return start_up_on(blocks, d, state);
}

double start_up(const DeckValues& d, MixState& state) {
    NoBlocks none;
    return start_up_on(none, d, state);
}

}  // namespace vaultmix
