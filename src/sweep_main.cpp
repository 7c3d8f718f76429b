// vaultmix-sweep: parameter studies and Monte Carlo bounds on vaultmix's
// model, one CSV row per case.
#include "sweep/sweep.hpp"

int main(int argc, char** argv) { return vaultmix::sweep::sweep_main(argc, argv); }
