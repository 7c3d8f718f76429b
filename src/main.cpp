// vaultmix: final equilibrium state of a closed containment after the
// primary system's liquid water is released into it. Reads vaultmix.dat,
// writes vaultmix.out and the console transcript; takes no arguments apart
// from --help and --version.
#include "run/arguments.hpp"
#include "run/platform.hpp"
#include "run/vaultmix.hpp"

int main(int argc, char** argv) {
    vaultmix::handle_arguments(argc, argv);
    vaultmix::platform_start_up();
    vaultmix::VAULTMIX();
}
