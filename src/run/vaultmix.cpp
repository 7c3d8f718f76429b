// The run sequence on its channels: open the deck and the report file, read
// the deck, write the initial inventory, search, and end the run with the
// status that tells how the search ended.
#include "run/vaultmix.hpp"

#include <cstdlib>
#include <exception>
#include <string>

#include "model/correlations.hpp"
#include "model/mixstate.hpp"
#include "model/search.hpp"
#include "report/report_observer.hpp"
#include "run/channels.hpp"
#include "run/deck_channel.hpp"
#include "run/diagnostics.hpp"
#include "run/outside_warnings.hpp"
#include "run/plausibility.hpp"
#include "run/platform.hpp"
#include "run/property_hints.hpp"
#include "run/run_status.hpp"
#include "run/startup.hpp"
#include "run/traceback.hpp"

namespace vaultmix {
namespace {

constexpr const char* REPORT_NAME = "vaultmix.out";

// Report lines go straight to their channel, one write per line.
class ChannelSink final : public LineSink {
public:
    ChannelSink(ReportFile& report, ConsoleOutput& console) : report_(report), console_(console) {}
    void put_line(int channel, const char* bytes, std::size_t size) override {
        switch (channel) {
        case REPORT_CHANNEL:
            report_.write(bytes, size);
            break;
        case CONSOLE_CHANNEL:
            console_.write(bytes, size);
            break;
        default:
            std::terminate();  // a number that names no channel is a fault of the program
        }
    }

private:
    ReportFile& report_;
    ConsoleOutput& console_;
};

// Closes the deck, then the report file, and gives the run's status.
int end_run(DeckFile& deck, ReportFile& report, int status) {
    deck.close();
    report.close();
    return status;
}

// The program's routines, which name the rows of a traceback. A row is
// named by the entry of the function its address lies in, so a routine's
// helpers must have no code of their own: kept out of line (as -O0 and -Og
// keep them) `correlation` and `final_state` would each add a row, and no
// entry here could name the rows of `correlation`, which serves five
// routines. Hence their [[gnu::always_inline]]: this table cannot fold them.
const Routine ROUTINES[] = {
    {reinterpret_cast<std::uintptr_t>(&PSAT), "PSAT"},
    {reinterpret_cast<std::uintptr_t>(&VLSAT), "VLSAT"},
    {reinterpret_cast<std::uintptr_t>(&VVSAT), "VVSAT"},
    {reinterpret_cast<std::uintptr_t>(&ULSAT), "ULSAT"},
    {reinterpret_cast<std::uintptr_t>(&UVSAT), "UVSAT"},
    {reinterpret_cast<std::uintptr_t>(&FRES), "FRES"},
    {reinterpret_cast<std::uintptr_t>(&VAULTMIX), "VAULTMIX"},
    {reinterpret_cast<std::uintptr_t>(&read_deck), "VAULTMIX"},
    {reinterpret_cast<std::uintptr_t>(static_cast<double (*)(LineSink&, const DeckValues&, MixState&)>(&start_up)),
     "VAULTMIX"},
    {start_up_entry(), "VAULTMIX"},
    {reinterpret_cast<std::uintptr_t>(
         static_cast<SearchResult (*)(ReportObserver&, const MixState&, double)>(&search_equilibrium)),
     "VAULTMIX"},
};

void warn(const std::string& text) {
    if (!text.empty()) {
        write_stderr_text(text.data(), text.size());
    }
}

}  // namespace

std::span<const Routine> program_routines() { return ROUTINES; }

int VAULTMIX(PropertySet properties, DeckRun* kept) {
    DeckFile deck_file;
    ReportFile report;
    ConsoleOutput console;
    ChannelSink out(report, console);
    DeckValues values;
    MixState state;
    state.properties = properties;

    DeckChannel deck(deck_file, deck_file.open(DECK_NAME));
    report.open(REPORT_NAME);
    warn(property_set_note(properties));
    read_deck(deck, values, kept != nullptr ? &kept->title : nullptr, kept != nullptr ? 80 : 0);
    const double RAIR = start_up(out, values, state);

    ReportObserver observer(out);
    const SearchResult result = search_equilibrium(observer, state, RAIR);
    const OutsideModel outside = check_run(values, state, result);
    if (kept != nullptr) {
        kept->ran = true;
        kept->values = values;
        kept->result = result;
    }
    switch (result.end) {
    case SearchEnd::converged:
        break;
    case SearchEnd::no_root:
        error_diagnostic(DIAG_NO_ROOT);
        warn(with_if97_answer(no_root_hint(values, state), values, state));
        break;
    case SearchEnd::not_converged:
        error_diagnostic(DIAG_NOT_CONVERGED);
        warn(switch_hint(values, state, result));
        break;
    }
    warn(outside_model_warnings(values, state, result, outside));
    // The deck's slips (a unit, a separator, a decimal comma, a release
    // that is no water): a converged result from them is no answer.
    const std::vector<Finding> slips = deck_slips(values, properties);
    warn(slip_warnings(slips));
    const int status = run_status(result.end, outside);
    return end_run(deck_file, report, status == STATUS_CONVERGED && !slips.empty() ? STATUS_OUTSIDE_MODEL : status);
}

}  // namespace vaultmix
