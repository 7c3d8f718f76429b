// The command line: the program runs on its fixed files and takes no
// operands; it knows the options that print something and stop, the choice
// of the property set, the deck check and the directory to run in.
#pragma once

#include "model/property_set.hpp"
#include "run/exit_status.hpp"

namespace vaultmix {

// What the command line asks of a run that goes on.
struct Arguments {
    PropertySet properties = PropertySet::fits;  // --properties fits|if97
    bool check = false;  // --check: read the deck and say what it holds, nothing more
};

// Returns what the run is to do when it goes on: without arguments a run on
// the fits; --properties fits|if97 (or --properties=...) names the property
// set, the last one counting; --check asks for the deck's check instead of
// a run; -C DIR makes the run go on in DIR (several: each taken from the one
// before, as make -C and git -C do; a DIR that cannot be entered is a usage
// error naming the system's reason). Otherwise it ends the process before
// any file is opened or any directory entered: --help or -h writes the usage
// text and --version the version on standard output (status 0); any other
// argument, or a missing or unknown set, is named in a usage error on
// standard error (status 4), its control bytes shown as '?'.
Arguments handle_arguments(int argc, const char* const* argv);

}  // namespace vaultmix
