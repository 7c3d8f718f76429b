// Options and usage errors, all decided before the run opens anything.
#include "run/arguments.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unistd.h>

#include "run/diagnostics.hpp"
#include "run/platform.hpp"
#include "run/suggest.hpp"
#include "run/system_calls.hpp"
#include "version.hpp"

namespace vaultmix {
namespace {

// A write failure on standard output has the status of a failed write.

const std::string VERSION_LINE = std::string("vaultmix ") + VERSION + "\n";

const char* const USAGE =
    "Usage: vaultmix [-C DIR] [--properties fits|if97] [--check | --json FILE]\n"
    "       vaultmix [-C DIR] [--properties fits|if97] [--check] [--passes] [--record FILE]\n"
    "                [--json FILE] CASE.toml\n"
    "       vaultmix --help | --version\n"
    "\n"
    "Computes the final equilibrium state of a closed containment after the\n"
    "liquid water of a primary system is released into it.\n"
    "\n"
    "Run it in the directory of the case, or name it with -C; it takes no\n"
    "file names. It reads the deck vaultmix.dat there (created empty if\n"
    "missing), writes the report vaultmix.out there and echoes the search on\n"
    "standard output.\n"
    "\n"
    "The deck has four lines; values are separated by blanks or commas:\n"
    "  a title line\n"
    "  VCONT (m3)  PCONT (Pa)  TCONT (degrees C)  TREFK (K)\n"
    "  a title line\n"
    "  VPS (m3)    VSPPS (m3/kg)  UPS (J/kg)\n"
    "\n"
    "Exit status: 0 converged; 1 no final temperature in the property set's\n"
    "range (5 to 200 degrees C for the fits); 2 no convergence; 3 a result\n"
    "outside the model, or a deck with an implausible value (a unit, a\n"
    "separator, a decimal comma; warnings on standard error); 4 a bad argument or a DIR\n"
    "that cannot be entered; any other status is the number of the diagnostic\n"
    "that stopped a failed read or write.\n"
    "Report and console lines end in CR LF; the degree sign is the Latin-1\n"
    "byte 0xB0.\n"
    "\n"
    "Options:\n"
    "  --properties fits|if97\n"
    "               where the saturated-water properties come from: fits, the\n"
    "               default, polynomial fits valid from 5 to 200 degrees C; if97,\n"
    "               IAPWS-IF97, valid from 0.01 to 350 degrees C (a line on\n"
    "               standard error names it)\n"
    "  --check      read the deck only (no report, no lock, nothing created) and\n"
    "               show its titles and values, the initial inventory, the water\n"
    "               that VSPPS and UPS describe, whatever is implausible with its\n"
    "               likely cause (every run warns of it) and notes on what may be\n"
    "               intended; status 0 when nothing is implausible, 3 when something is\n"
    "  -C DIR       run in DIR, as if started there (several: each from the last)\n"
    "\n"
    "A case file (CASE.toml) states the containment and its releases with units:\n"
    "humidity, several releases, releases by pressure and temperature or quality,\n"
    "masses entering by a break with their enthalpy (man vaultmix). Its run writes\n"
    "the calculation record CASE.record.txt (UTF-8) beside it; properties default\n"
    "to if97 there. Statuses as above; 59 a case file that is not TOML, 64 one with\n"
    "a wrong or missing value (each named with its line, column and key).\n"
    "  --record FILE  the record's name instead of CASE.record.txt\n"
    "  --json FILE  the record as JSON too (also after a run on vaultmix.dat, whose\n"
    "               report and console stay as they are)\n"
    "  --passes     each pass of the search in the record\n"
    "  -h, --help   show this text\n"
    "  --version    show the version\n"
    "\n"
    "More in the manual: man vaultmix\n";

// Every spelling of an option, for the one an unknown option is closest to.
constexpr std::string_view OPTION_NAMES[] = {"--help",   "-h",     "--version", "--properties", "--check",
                                             "-C",       "--json", "--record",  "--passes"};

// After an argument the program does not take: what it works on instead.
const char* const NO_OPERANDS =
    "vaultmix takes no arguments but a case file (NAME.toml); it reads vaultmix.dat in the working directory and "
    "writes vaultmix.out there "
    "(see vaultmix --help)\n";

// The usage error for an argument the program does not take: an operand,
// quoted as given; an unknown option, named as GNU tools name it, with the
// option it was likely meant to be; --name=value for an option that takes
// no value.
std::string usage_error(const char* argument) {
    const std::string_view given = argument;
    std::string shown = argument;
    show_control_bytes_as_marks(shown);
    std::string text;
    if (given.size() < 2 || given[0] != '-' || given == "--") {
        text = "vaultmix: unknown argument \"" + shown + "\": " + NO_OPERANDS;
    } else {
        const std::string_view name = given.starts_with("--") ? given.substr(0, given.find('=')) : given;
        if (name != given && std::ranges::find(OPTION_NAMES, name) != std::ranges::end(OPTION_NAMES)) {
            text = "vaultmix: option '" + std::string(name) + "' doesn't allow an argument (see vaultmix --help)\n";
        } else {
            const std::string hint = did_you_mean(name, OPTION_NAMES);
            text = "vaultmix: unrecognized option '" + shown + "'" + (hint.empty() ? ": " : "; " + hint + " ") +
                   NO_OPERANDS;
        }
    }
    return text;
}

// The value of --properties at argv[i] (moving i past a separate value);
// `error` set when it is missing or names no set. The error names the
// value once, quoted, whichever spelling gave it: --properties "if97x" for
// both --properties if97x and --properties=if97x, and "" for an empty one.
PropertySet properties_value(int argc, const char* const* argv, int& i, std::string& error) {
    const char* word = nullptr;
    if (std::strncmp(argv[i], "--properties=", std::strlen("--properties=")) == 0) {
        word = argv[i] + std::strlen("--properties=");
    } else if (i + 1 < argc) {
        word = argv[++i];
    }
    PropertySet set = PropertySet::fits;
    if (word == nullptr || !parse_property_set(word, set)) {
        std::string given = "--properties needs a value";
        if (word != nullptr) {
            std::string shown = word;
            show_control_bytes_as_marks(shown);
            given = "--properties \"" + shown + "\"";
        }
        error = "vaultmix: " + given + ": the property set must be fits or if97 (see vaultmix --help)\n";
    }
    return set;
}

// -C DIR: the run goes on in DIR; one that cannot be entered is a usage
// error, named with the system's reason ("" when entered).
std::string change_directory(const char* dir) {
    if (sys::chdir(dir) == 0) {
        return "";
    }
    std::string text = "vaultmix: -C \"";
    std::string shown = dir;
    show_control_bytes_as_marks(shown);
    return text + shown + "\": " + std::strerror(errno) + "\n";
}

}  // namespace

Arguments handle_arguments(int argc, const char* const* argv) {
    Arguments args;
    const auto usage = [&args](std::string text) {
        args.end = CommandLineEnd{STATUS_USAGE, "", std::move(text)};
        return args;
    };
    bool help = false;
    bool version = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            help = true;
        } else if (a == "--version") {
            version = true;
        } else if (a == "--properties" || a.starts_with("--properties=")) {
            std::string error;
            args.properties = properties_value(argc, argv, i, error);
            args.properties_given = true;
            if (!error.empty()) return usage(error);
        } else if (a == "--check") {
            args.check = true;
        } else if (a == "--passes") {
            args.passes = true;
        } else if (a == "--json" || a == "--record") {
            if (++i == argc) return usage("vaultmix: " + a + " needs a file name (see vaultmix --help)\n");
            (a == "--json" ? args.json : args.record) = argv[i];
        } else if (a.ends_with(".toml") && a.size() > 5 && a[0] != '-') {
            if (!args.case_file.empty()) return usage("vaultmix: one case file at a time (see vaultmix --help)\n");
            args.case_file = a;
        } else if (a != "-C") {
            return usage(usage_error(argv[i]));
        } else if (++i == argc) {
            return usage("vaultmix: -C needs a directory (see vaultmix --help)\n");
        }
    }
    if (help || version) {
        args.end = CommandLineEnd{0, help ? USAGE : VERSION_LINE, ""};
        return args;
    }
    if (args.case_file.empty() && (args.passes || !args.record.empty())) {
        return usage("vaultmix: --passes and --record shape a case file's record: name the case file "
                     "(CASE.toml) too (see vaultmix --help)\n");
    }
    if (args.check && !args.json.empty()) {
        return usage("vaultmix: --json records a run; --check writes nothing (see vaultmix --help)\n");
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-C") != 0) continue;
        const std::string error = change_directory(argv[++i]);
        if (!error.empty()) return usage(error);
    }
    return args;
}

int finish_command_line(const CommandLineEnd& end) {
    if (!end.out.empty() && write_all(STDOUT_FILENO, end.out.data(), end.out.size()) != 0) {
        const char* failed = "vaultmix: cannot write to standard output\n";
        write_stderr_text(failed, std::strlen(failed));
        return STATUS_WRITE_FAILURE;
    }
    if (!end.err.empty()) write_stderr_text(end.err.data(), end.err.size());
    return end.status;
}

}  // namespace vaultmix
