// The command line: the program runs on its fixed files and takes no
// arguments; it knows only the options that print something and stop.
#pragma once

namespace vaultmix {

// Exit status of a command line the program does not accept.
inline constexpr int USAGE_ERROR_STATUS = 4;

// Returns when there is no argument, so that the run goes on. Otherwise it
// ends the process before any file is opened: --help or -h writes the usage
// text and --version the version on standard output (status 0); any other
// argument is named in a usage error on standard error (status 4).
void handle_arguments(int argc, const char* const* argv);

}  // namespace vaultmix
