// vaultmix-sweep: parameter studies and Monte Carlo bounds on vaultmix's
// model, one CSV row per case.
#include <cstdio>

#include "run/diagnostics.hpp"
#include "sweep/deck_file.hpp"
#include "sweep/sweep.hpp"

int main(int argc, char** argv) {
    try {
        return vaultmix::sweep::sweep_main(argc, argv);
    } catch (const vaultmix::SevereFailure& failure) {
        // The base deck could not be opened or read; the diagnostic's
        // number is the exit status.
        const std::string text = vaultmix::sweep::deck_failure_text(failure);
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
        return failure.number;
    }
}
