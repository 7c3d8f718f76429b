// vaultmix: final equilibrium state of a closed containment after the
// primary system's liquid water is released into it. Reads vaultmix.dat,
// writes vaultmix.out and the console transcript; takes no arguments apart
// from --check, --help, --version and --properties fits|if97.
#include <cstdlib>

#include "run/arguments.hpp"
#include "run/case_run.hpp"
#include "run/check.hpp"
#include "run/diagnostics.hpp"
#include "run/platform.hpp"
#include "run/vaultmix.hpp"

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
            status = args.check ? vaultmix::CHECK(args.properties) : vaultmix::VAULTMIX(args.properties);
            if (!args.json.empty() && status <= vaultmix::STATUS_OUTSIDE_MODEL) {
                status = vaultmix::write_deck_json(args.json, args.properties, status);
            }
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
