// The command line: the program runs on its fixed files and takes no
// operands; it knows the options that print something and stop, and the
// choice of the property set.
#pragma once

#include "model/property_set.hpp"

namespace vaultmix {

// Exit status of a command line the program does not accept.
inline constexpr int USAGE_ERROR_STATUS = 4;

// Returns the run's property set when the run goes on: the fits without
// arguments, the named set with --properties fits|if97 (or
// --properties=...). Otherwise it ends the process before any file is
// opened: --help or -h writes the usage text and --version the version on
// standard output (status 0); any other argument, or a missing or unknown
// set, is named in a usage error on standard error (status 4). The last
// --properties counts.
PropertySet handle_arguments(int argc, const char* const* argv);

}  // namespace vaultmix
