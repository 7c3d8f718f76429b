// The vaultmix-sweep program: parse the command line, read the base deck,
// run the study's cases on every core and write the CSV, the Monte Carlo
// summary, the plot and the progress line. Exit status (run/exit_status.hpp):
// 0 done; 4 a bad argument; 5 the plot could not be made whole (the CSV is
// complete); 6 --summarize refused its files; a bad deck's diagnostic
// number as vaultmix gives it (9, 24, 29, 30, 39, 42, 43, 59, 64); 30 the
// output file cannot be opened; 38 writing the CSV failed.
#pragma once

namespace vaultmix::sweep {

int sweep_main(int argc, const char* const* argv);

}  // namespace vaultmix::sweep
