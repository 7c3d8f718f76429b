// vaultmix: final equilibrium state of a closed containment after the
// primary system's liquid water is released into it. Reads vaultmix.dat,
// writes vaultmix.out and the console transcript; or, given a case file
// (CASE.toml), solves it and writes its calculation record. The options are
// --check, --help, --version, --properties fits|if97, -C DIR, --json FILE,
// --record FILE and --passes.
#include <cstdlib>

#include "run/arguments.hpp"
#include "run/case_run.hpp"
#include "run/check.hpp"
#include "run/diagnostics.hpp"
#include "run/platform.hpp"
#include "run/vaultmix.hpp"

namespace {

// The run on the deck; with --json, its record as JSON after it.
int run_deck(const vaultmix::Arguments& args) {
    if (args.json.empty()) return vaultmix::VAULTMIX(args.properties);
    if (const int refused = vaultmix::refuse_deck_json(args.json); refused != 0) return refused;
    vaultmix::DeckRun run;
    const int status = vaultmix::VAULTMIX(args.properties, &run);
    return status <= vaultmix::STATUS_OUTSIDE_MODEL ? vaultmix::write_deck_json(args.json, args.properties, run, status)
                                                   : status;
}

}  // namespace

int main(int argc, char** argv) {
    const vaultmix::Arguments args = vaultmix::handle_arguments(argc, argv);
    if (args.end) {
        return vaultmix::finish_command_line(*args.end);
    }
    vaultmix::platform_start_up();
    int status;
    try {
        if (!args.case_file.empty()) {
            vaultmix::CaseOptions o{args.case_file, args.record, args.json, args.passes, args.check, std::nullopt};
            if (args.properties_given) o.properties = args.properties;
            status = vaultmix::run_case(o);
        } else {
            status = args.check ? vaultmix::CHECK(args.properties) : run_deck(args);
        }
    } catch (const vaultmix::SevereFailure& failure) {
        // A file that could not be opened, read, written or closed: its
        // diagnostic, once, with the traceback of where it happened.
        status = vaultmix::report_severe(failure);
    }
    // The run's files are closed and its lines written: nothing is left for
    // exit's handlers and destructors to do.
    std::_Exit(status);
}
