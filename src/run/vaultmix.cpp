// The run sequence on its channels: open the deck and the report file, read
// the deck, write the initial inventory, search, and end the run with the
// status that tells how the search ended.
#include "run/vaultmix.hpp"

#include <cstdlib>
#include <string>

#include "model/mixstate.hpp"
#include "model/search.hpp"
#include "run/channels.hpp"
#include "run/startup.hpp"
#include "run/diagnostics.hpp"

namespace vaultmix {
namespace {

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
    bool skip_line() override { return vaultmix::skip_line(DECK_CHANNEL); }
    bool line_cut() const override { return line_was_cut(DECK_CHANNEL); }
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
    DeckValues values;
    MixState state;

    open_channel(DECK_CHANNEL, "vaultmix.dat");
    open_channel(REPORT_CHANNEL, "vaultmix.out");
    read_deck(deck, values);
    const double RAIR = start_up(out, values, state);

    switch (search_equilibrium(out, state, RAIR).end) {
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
