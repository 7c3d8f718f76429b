// The command line of vaultmix-sweep:
//   vaultmix-sweep [options] DECK VAR=VALUES [VAR=VALUES]
//   vaultmix-sweep [options] --samples N [--seed S] DECK VAR=DIST [VAR=DIST]...
//   vaultmix-sweep [options] --solve VAR --target OUT=VALUE [--within A:B] DECK [VAR2=VALUES ...]
//   vaultmix-sweep --summarize [--plot FILE] [--summary FILE.json] CSV...
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/property_set.hpp"
#include "sweep/statistics.hpp"

namespace vaultmix::sweep {

struct Options {
    std::string deck;
    std::vector<std::string> assignments;  // VAR=VALUES as given
    std::string output;              // "" for standard output
    std::string plot;                // "" for no plot
    std::string summary;             // --summary FILE.json ("" for none)
    BoundSettings bound;             // --coverage, --confidence, --bound
    unsigned threads = 0;            // 0: every core
    std::uint64_t samples = 0;       // 0: a grid study
    std::uint64_t seed = 0;
    bool latin_hypercube = false;    // --sampling lhs (random: each case on its own)
    std::uint64_t part = 1;          // K of --part K/N
    std::uint64_t parts = 1;         // N of --part K/N
    std::string solve;               // --solve VAR ("" for a plain study)
    std::string target;              // --target OUT=VALUE
    std::string within;              // --within A:B
    PropertySet properties = PropertySet::fits;  // --properties
    bool properties_given = false;   // ... given: a case file's own set is replaced
    bool summarize = false;          // --summarize: the operands are CSV files
    std::string summarize_deck;      // --deck DECK with --summarize: the study's base, for the plot's title
    std::vector<std::string> files;  // ... these
    bool help = false;
    bool version = false;
};

// One spelling of an option of the command line.
struct OptionName {
    const char* name;  // "-o", "--output", ...
    bool takes_value;  // a value follows: the next argument, or after '=' for --name=value
};

// Whether the study's base `name` is a case file (FILE.toml), whose keys
// the study varies, rather than a deck.
bool is_case_file(std::string_view name);

// Every option parse_options takes, each spelling once: the parser's own
// list, which the --help text must match.
std::span<const OptionName> option_names();

// Parses argv[1..]; on a bad argument returns false with `error` naming it.
// --summarize takes no option but --plot, --summary, --coverage,
// --confidence and --bound: any other is refused, named as given.
bool parse_options(int argc, const char* const* argv, Options& options, std::string& error);

// The error for the study operand `assignment` when it is not VAR=VALUES
// with VAR one of the deck's variables: when it names a VAR close to one
// (VCON=1,2), "'VCON=1,2': VCON is not a variable; did you mean 'VCONT'?";
// otherwise the form expected, with the variables listed.
std::string assignment_error(std::string_view assignment);

// The usage text, ending in a line feed.
const char* usage_text();

// The --help text: the usage, every option with its default, the value
// forms and the exit statuses, ending in a line feed.
const char* help_text();

}  // namespace vaultmix::sweep
