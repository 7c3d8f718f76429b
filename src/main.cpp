// vaultmix: final equilibrium state of a closed containment after the
// primary system's liquid water is released into it. Reads vaultmix.dat,
// writes vaultmix.out and the console transcript; takes no arguments.
#include "run/platform.hpp"
#include "run/vaultmix.hpp"

int main() {
    vaultmix::platform_start_up();
    vaultmix::VAULTMIX();
}
