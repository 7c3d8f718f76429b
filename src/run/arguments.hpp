// The command line: the program runs on its fixed files and takes no
// arguments; it knows only the options that print something and stop.
#pragma once

namespace vaultmix {

// Exit status of a command line the program does not accept.
inline constexpr int USAGE_ERROR_STATUS = 4;

// Returns when there is no argument, or only -C DIR options, so that the
// run goes on (in the last DIR, each taken from the one before, as make -C
// and git -C do; a DIR that cannot be entered is a usage error naming the
// system's reason). Otherwise it ends the process before any file is
// opened: --help or -h writes the usage text and --version the version on
// standard output (status 0); any other argument is named in a usage error
// on standard error (status 4), its control bytes shown as '?'.
void handle_arguments(int argc, const char* const* argv);

// The texts, for tests: the usage text and the version line.
const char* usage_text();
const char* version_line();

}  // namespace vaultmix
