// The command line: the program runs on its fixed files and takes no
// operands; it knows the options that print something and stop, the choice
// of the property set, the deck check and the directory to run in.
#pragma once

#include <optional>
#include <string>

#include "model/property_set.hpp"
#include "run/exit_status.hpp"

namespace vaultmix {

// How a command line ends the program before any file is opened: the
// status, and the text for standard output and for standard error.
struct CommandLineEnd {
    int status = 0;
    std::string out;
    std::string err;
};

// What the command line asks of a run that goes on, or how it ends.
struct Arguments {
    PropertySet properties = PropertySet::fits;  // --properties fits|if97
    bool properties_given = false;  // --properties was on the command line
    bool check = false;  // --check: read the deck and say what it holds, nothing more
    std::string case_file;  // CASE.toml: the run is on this case file, not on the deck
    std::string json;       // --json FILE
    std::string record;     // --record FILE (a case file's record)
    bool passes = false;    // --passes (each pass in a case file's record)
    std::optional<CommandLineEnd> end;  // set: the program ends here, nothing opened
};

// Returns what the run is to do when it goes on: without arguments a run on
// the fits; one operand ending in ".toml" makes it a run on that case file,
// which --record FILE, --json FILE and --passes shape; --properties fits|if97 (or --properties=...) names the property
// set, the last one counting; --check asks for the deck's check instead of
// a run; -C DIR makes the run go on in DIR (several: each taken from the one
// before, as make -C and git -C do; a DIR that cannot be entered is a usage
// error naming the system's reason). Otherwise `end` says how the program
// ends, before any file is opened or any directory entered: --help or -h
// with the usage text and --version with the version on standard output
// (status 0); any other argument, or a missing or unknown set, with a usage
// error on standard error (status 4), its control bytes shown as '?'. The
// first bad argument is the one named.
Arguments handle_arguments(int argc, const char* const* argv);

// Writes `end`'s texts and returns its status; a failed write on standard
// output says so on standard error and gives the status of a failed write.
int finish_command_line(const CommandLineEnd& end);

}  // namespace vaultmix
