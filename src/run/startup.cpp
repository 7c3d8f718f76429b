// The start-up steps in their fixed order and grouping: the vapour that
// fills the containment at its initial temperature, the air that makes up
// the rest of the pressure, the primary-system liquid, and the totals.
#include "run/startup.hpp"

#include "model/property_set.hpp"
#include "report/layouts.hpp"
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

double start_up(LineSink& out, const DeckValues& d, MixState& state) {
    state.TREFK = d.TREFK;
    state.VTOT = d.VCONT + d.VPS;
    SaturationProperties sat(state.properties);
    const double PVAP0 = sat.PSAT(out, d.TCONT);
    const double VVAP0 = sat.VVSAT(out, d.TCONT);
    const double UVAP0 = sat.UVSAT(out, d.TCONT);
    write_layout(out, REPORT_CHANNEL, FMT_VAPOUR_PROPS, {PVAP0, 1.0 / VVAP0, UVAP0});

    // The vapour fills the containment volume only; UVSAT is called again.
    const double MVAP0 = d.VCONT / VVAP0;
    const double EVAP0 = MVAP0 * sat.UVSAT(out, d.TCONT);
    write_layout(out, REPORT_CHANNEL, FMT_VAPOUR_INVENTORY, {MVAP0, EVAP0});

    const double RAIR = RAIR_VALUE;
    state.CVAIR = CPAIR - RAIR;
    write_layout(out, REPORT_CHANNEL, FMT_AIR_CONSTANTS, {RAIR, state.CVAIR});

    const double PAIR0 = d.PCONT - PVAP0;
    const double RHOAIR0 = PAIR0 / ((d.TCONT + KELVIN_OFFSET) * RAIR);
    write_layout(out, REPORT_CHANNEL, FMT_AIR_STATE, {PAIR0, RHOAIR0});

    const double MAIR0 = d.VCONT * RHOAIR0;
    const double EAIR0 = (MAIR0 * state.CVAIR) * ((d.TCONT + KELVIN_OFFSET) - state.TREFK);
    write_layout(out, REPORT_CHANNEL, FMT_AIR_INVENTORY, {MAIR0, EAIR0});

    const double MPS = d.VPS / d.VSPPS;
    const double EPS = MPS * d.UPS;
    write_layout(out, REPORT_CHANNEL, FMT_PS_INVENTORY, {MPS, EPS});

    state.MAIR = MAIR0;
    state.MWAT = MVAP0 + MPS;
    state.UTOT = (EVAP0 + EAIR0) + EPS;
    write_layout(out, REPORT_CHANNEL, FMT_TOTALS, {state.MAIR, state.MWAT, state.UTOT});
    return RAIR;
}

}  // namespace vaultmix
