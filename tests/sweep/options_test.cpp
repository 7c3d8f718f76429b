// The command line: accepted forms and the argument each error names.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model/property_set.hpp"
#include "sweep/options.hpp"
#include "support/matching.hpp"

namespace vaultmix::sweep {
namespace {

// Every run of blanks and line ends as one blank.
std::string flatten(const std::string& text) { return vaultmix::testing::replace_all(text, "[ \n]+", " "); }

// Puts a program name first, as argv would hold it, so parse_options finds the listed arguments
// from index 1.
bool parse(std::vector<const char*> args, Options& o, std::string& error) {
    args.insert(args.begin(), "vaultmix-sweep");
    return parse_options(static_cast<int>(args.size()), args.data(), o, error);
}

TEST(Options, AcceptedForms) {
    Options o;
    std::string error;
    // Option values come either as the next argument or after '='; the first operand is the deck
    // and the rest are assignments.
    ASSERT_TRUE(parse({"-o", "x.csv", "--threads=3", "--part", "2/5", "--samples", "100", "--seed=9",
                       "--plot", "p.svg", "deck.dat", "VPS=uniform:1:2", "TCONT=normal:3:1"},
                      o, error))
        << error;
    EXPECT_EQ(o.output, "x.csv");
    EXPECT_EQ(o.threads, 3u);
    EXPECT_EQ(o.part, 2u);
    EXPECT_EQ(o.parts, 5u);
    EXPECT_EQ(o.samples, 100u);
    EXPECT_EQ(o.seed, 9u);
    EXPECT_EQ(o.plot, "p.svg");
    EXPECT_EQ(o.deck, "deck.dat");
    EXPECT_EQ(o.assignments, (std::vector<std::string>{"VPS=uniform:1:2", "TCONT=normal:3:1"}));
    Options version;
    // --version is accepted even beside an unknown option.
    ASSERT_TRUE(parse({"--version", "--bogus"}, version, error));
    EXPECT_TRUE(version.version);
    Options dash;
    // After "--", an argument starting with '-' is an operand, so -deck becomes the deck.
    ASSERT_TRUE(parse({"--", "-deck", "VPS=1"}, dash, error));
    EXPECT_EQ(dash.deck, "-deck");
    Options summary;
    // With --summarize, the operands are CSV files rather than a deck and assignments.
    ASSERT_TRUE(parse({"--summarize", "--plot", "p.svg", "a.csv", "b.csv"}, summary, error)) << error;
    EXPECT_TRUE(summary.summarize);
    EXPECT_EQ(summary.plot, "p.svg");
    EXPECT_EQ(summary.files, (std::vector<std::string>{"a.csv", "b.csv"}));
}

// parse must return false, and each expected text need only occur somewhere in the error.
TEST(Options, ErrorsNameTheArgument) {
    const std::pair<std::vector<const char*>, const char*> cases[] = {
        {{}, "missing DECK"},
        {{"deck.dat"}, "missing VAR=VALUES after the deck 'deck.dat'"},
        {{"--frobnicate", "d", "VPS=1"}, "unrecognized option '--frobnicate'"},
        {{"d", "VPS=1", "--threads"}, "option '--threads' needs a value"},
        {{"--threads", "0", "d", "VPS=1"}, "'--threads 0'"},
        {{"--threads", "two", "d", "VPS=1"}, "'--threads two'"},
        {{"--samples", "-5", "d", "VPS=1"}, "'--samples -5'"},
        {{"--seed", "1.5", "d", "VPS=1"}, "'--seed 1.5'"},
        {{"--part", "3/2", "d", "VPS=1"}, "'--part 3/2'"},
        {{"--part", "0/2", "d", "VPS=1"}, "'--part 0/2'"},
        {{"--part=1of2", "d", "VPS=1"}, "'--part 1of2'"},
        {{"-o", "", "d", "VPS=1"}, "empty file name"},
        {{"--seed", "5", "d", "VPS=1"}, "'--seed 5': a seed needs --samples N"},
        {{"--plot", "a.svg\nsystem('x')", "d", "VPS=1"}, "'--plot': the file name holds a control character"},
        {{"--plot=a\033[31m.svg", "d", "VPS=1"}, "control character"},
        // --summarize reads the study from its CSV files: no study option goes with it.
        {{"--summarize", "-o", "y.csv", "x.csv"},
         "'-o' does not go with '--summarize', which reads the study from CSV files"},
        {{"--summarize", "--properties", "if97", "x.csv"},
         "'--properties' does not go with '--summarize', which reads the study from CSV files"},
        {{"--properties=fits", "--summarize", "--plot", "p.svg", "x.csv"},
         "'--properties' does not go with '--summarize'"},
    };
    for (const auto& [args, why] : cases) {
        Options o;
        std::string error;
        EXPECT_FALSE(parse(args, o, error)) << why;
        EXPECT_NE(error.find(why), std::string::npos) << "expected '" << why << "' in: " << error;
    }
}

// A mistyped name is named whole, as GNU tools name it, with the one it is
// close to when there is one: the whole error is given.
TEST(Options, MistypedNamesNameTheCloseOne) {
    // Here the whole error is compared; a value after '=' stays in the quoted name, as in
    // --thread=4, and an option that takes no value names only itself in its error.
    const std::pair<std::vector<const char*>, const char*> cases[] = {
        {{"--propertis", "if97", "d", "VPS=1"}, "unrecognized option '--propertis'; did you mean '--properties'?"},
        {{"--thread=4", "d", "VPS=1"}, "unrecognized option '--thread=4'; did you mean '--threads'?"},
        {{"--samles", "5", "d", "VPS=1"}, "unrecognized option '--samles'; did you mean '--samples'?"},
        {{"--sam", "5", "d", "VPS=1"}, "unrecognized option '--sam'"},  // --samples or --sampling
        {{"-O", "x.csv", "d", "VPS=1"}, "unrecognized option '-O'; did you mean '-o'?"},
        {{"--frobnicate", "d", "VPS=1"}, "unrecognized option '--frobnicate'"},
        {{"-x", "d", "VPS=1"}, "unrecognized option '-x'"},
        {{"--s", "d", "VPS=1"}, "unrecognized option '--s'"},
        {{"--summarize=yes", "x.csv"}, "option '--summarize' doesn't allow an argument"},
        {{"--help=1"}, "option '--help' doesn't allow an argument"},
    };
    for (const auto& [args, message] : cases) {
        Options o;
        std::string error;
        EXPECT_FALSE(parse(args, o, error)) << message;
        EXPECT_EQ(error, message);
    }
    // Assignment names are checked through assignment_error alone. A near miss, including one that
    // differs only in case such as vps, suggests the variable. A name near none, or a text without
    // '=', gets the list of all seven.
    const std::pair<const char*, const char*> assignments[] = {
        {"VCON=1,2", "'VCON=1,2': VCON is not a variable; did you mean 'VCONT'?"},
        {"vps=1", "'vps=1': vps is not a variable; did you mean 'VPS'?"},
        {"TCONTT=uniform:1:2", "'TCONTT=uniform:1:2': TCONTT is not a variable; did you mean 'TCONT'?"},
        {"VOLUME=1:2:3", "'VOLUME=1:2:3': expected VAR=VALUES with VAR one of VCONT PCONT TCONT TREFK VPS VSPPS UPS"},
        {"XCONT=1", "'XCONT=1': expected VAR=VALUES with VAR one of VCONT PCONT TCONT TREFK VPS VSPPS UPS"},
        {"VCON", "'VCON': expected VAR=VALUES with VAR one of VCONT PCONT TCONT TREFK VPS VSPPS UPS"},
    };
    for (const auto& [assignment, message] : assignments) {
        EXPECT_EQ(assignment_error(assignment), message);
    }
}

// The names in the option column of the help's entry starting at `line`
// ("  -o, --output FILE  write ..." gives -o and --output); none for a line
// that does not start an entry.
std::vector<std::string> entry_names(const std::string& line) {
    std::vector<std::string> names;
    if (!line.starts_with("  -")) {
        return names;
    }
    // The option column runs from the two-space indent to the next double blank, so "  -o,
    // --output FILE  write" gives "-o, --output FILE".
    const std::string column = line.substr(2, line.find("  ", 2) - 2);
    for (std::size_t at = 0; at < column.size();) {
        // Splits on ", ", using the column's end when no comma is left; each spelling's first word
        // is the name, which drops a value word such as FILE.
        const std::size_t comma = std::min(column.find(", ", at), column.size());
        const std::string spelling = column.substr(at, comma - at);
        names.push_back(spelling.substr(0, spelling.find(' ')));
        // Stepping two past the column's end ends the loop.
        at = comma + 2;
    }
    return names;
}

// The help's option list: each name with its whole entry, continuation
// lines included.
std::map<std::string, std::string> help_entries() {
    const std::string help = help_text();
    // The list starts after "\nOptions:\n" and ends at the first blank line; adding 10 skips that
    // heading's 10 characters.
    const std::size_t begin = help.find("\nOptions:\n");
    const std::size_t end = help.find("\n\n", begin + 1);
    std::istringstream list(help.substr(begin + 10, end - begin - 10));
    std::map<std::string, std::string> entries;
    std::vector<std::string> current;
    for (std::string line; std::getline(list, line);) {
        // A line that starts an entry sets the names it belongs to, and a continuation line is
        // appended under the last names. Lines before the first entry are dropped because current
        // is still empty.
        if (const std::vector<std::string> names = entry_names(line); !names.empty()) {
            current = names;
        }
        for (const std::string& name : current) {
            entries[name] += line + "\n";
        }
    }
    return entries;
}

// --help lists exactly the options the parser takes, each with its default
// where it has one.
TEST(Options, HelpListsEveryOptionWithItsDefault) {
    // A default-constructed Options supplies the seed, the part and the property set, so the help
    // must print the parser's own defaults.
    const Options none;
    const std::map<std::string, std::string> defaults = {
        {"-o", "standard output"},
        {"--output", "standard output"},
        {"--threads", "one per processor"},
        {"--samples", "a grid study"},
        {"--seed", std::to_string(none.seed)},
        {"--part", std::to_string(none.part) + "/" + std::to_string(none.parts)},
        {"--plot", "no plot"},
        {"--properties", property_set_name(none.properties)},
        {"--within", "a bracket"},
    };
    const std::map<std::string, std::string> entries = help_entries();
    std::set<std::string> taken;
    // Each name the parser takes needs an entry in the help. Where a default is listed here, the
    // flattened entry must contain "(default: " followed by it, so a default may wrap across
    // lines.
    for (const OptionName& option : option_names()) {
        taken.insert(option.name);
        const auto entry = entries.find(option.name);
        if (entry == entries.end()) {
            ADD_FAILURE() << option.name << " is missing from the option list of --help:\n" << help_text();
            continue;
        }
        if (const auto d = defaults.find(option.name); d != defaults.end()) {
            EXPECT_NE(flatten(entry->second).find("(default: " + d->second), std::string::npos)
                << option.name << ": no default " << d->second << " in\n" << entry->second;
        }
    }
    // The reverse checks: the help lists no name the parser does not take, and no default here
    // belongs to such a name.
    for (const auto& [name, entry] : entries) {
        EXPECT_TRUE(taken.contains(name)) << "--help lists " << name << ", which the parser does not take";
    }
    for (const auto& [name, shown] : defaults) {
        EXPECT_TRUE(taken.contains(name)) << "a default for " << name << ", which the parser does not take";
    }
}

}  // namespace
}  // namespace vaultmix::sweep
