// Start-up: the deck's four steps, the initial vapour, air and primary-system
// inventory in its fixed order of operations, the seven initial blocks on the
// report file alone; then the search and the ending.
#include "run/vaultmix.hpp"

#include <cstdlib>
#include <string>

#include "model/correlations.hpp"
#include "model/mixstate.hpp"
#include "model/search.hpp"
#include "report/layouts.hpp"
#include "report/write_layout.hpp"
#include "run/channels.hpp"
#include "run/deck_reader.hpp"
#include "run/diagnostics.hpp"

namespace vaultmix {
namespace {

constexpr double CPAIR = 1014.0;

// Report lines go straight to their channel, one write per line.
class ChannelSink final : public LineSink {
public:
    void put_line(int channel, const char* bytes, std::size_t size) override {
        write_record(channel, bytes, size);
    }
};

// The deck on channel 5; a malformed deck ends the run there.
class DeckChannel final : public DeckInput {
public:
    bool next_line(std::string& line) override { return read_line(DECK_CHANNEL, line); }
    [[noreturn]] void fail(int diagnostic) override { severe(diagnostic, DECK_CHANNEL); }
};

[[noreturn]] void end_run(int status) {
    close_all_channels();
    std::_Exit(status);
}

}  // namespace

void VAULTMIX() {
    ChannelSink out;
    DeckChannel deck;
    MixState state;
    double VCONT = 0.0, PCONT = 0.0, TCONT = 0.0;
    double VPS = 0.0, VSPPS = 0.0, UPS = 0.0;

    open_channel(DECK_CHANNEL, "vaultmix.dat");
    open_channel(REPORT_CHANNEL, "vaultmix.out");
    skip_line(deck);
    double* const containment[] = {&VCONT, &PCONT, &TCONT, &state.TREFK};
    read_group(deck, containment, 4);
    skip_line(deck);
    double* const primary[] = {&VPS, &VSPPS, &UPS};
    read_group(deck, primary, 3);

    state.VTOT = VCONT + VPS;
    const double PVAP0 = PSAT(out, TCONT);
    const double VVAP0 = VVSAT(out, TCONT);
    const double UVAP0 = UVSAT(out, TCONT);
    write_layout(out, REPORT_CHANNEL, FMT_VAPOUR_PROPS, {PVAP0, 1.0 / VVAP0, UVAP0});

    // The vapour fills the containment volume only.
    const double MVAP0 = VCONT / VVAP0;
    const double EVAP0 = MVAP0 * UVSAT(out, TCONT);
    write_layout(out, REPORT_CHANNEL, FMT_VAPOUR_INVENTORY, {MVAP0, EVAP0});

    const double RAIR = RAIR_VALUE;
    state.CVAIR = CPAIR - RAIR;
    write_layout(out, REPORT_CHANNEL, FMT_AIR_CONSTANTS, {RAIR, state.CVAIR});

    const double PAIR0 = PCONT - PVAP0;
    const double RHOAIR0 = PAIR0 / ((TCONT + 273.15) * RAIR);
    write_layout(out, REPORT_CHANNEL, FMT_AIR_STATE, {PAIR0, RHOAIR0});

    const double MAIR0 = VCONT * RHOAIR0;
    const double EAIR0 = (MAIR0 * state.CVAIR) * ((TCONT + 273.15) - state.TREFK);
    write_layout(out, REPORT_CHANNEL, FMT_AIR_INVENTORY, {MAIR0, EAIR0});

    const double MPS = VPS / VSPPS;
    const double EPS = MPS * UPS;
    write_layout(out, REPORT_CHANNEL, FMT_PS_INVENTORY, {MPS, EPS});

    state.MAIR = MAIR0;
    state.MWAT = MVAP0 + MPS;
    state.UTOT = (EVAP0 + EAIR0) + EPS;
    write_layout(out, REPORT_CHANNEL, FMT_TOTALS, {state.MAIR, state.MWAT, state.UTOT});

    switch (search_equilibrium(out, state, RAIR)) {
    case SearchEnd::converged:
        end_run(0);
    case SearchEnd::no_root:
        error_diagnostic(DIAG_NO_ROOT);
        end_run(1);
    case SearchEnd::not_converged:
        error_diagnostic(DIAG_NOT_CONVERGED);
        end_run(2);
    }
    end_run(0);
}

}  // namespace vaultmix
