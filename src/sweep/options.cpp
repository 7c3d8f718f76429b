/*
 * Parses the sweep program's command line into Options. parse_options walks argv once, splitting
 * each argument into a name and a value given inline (--name=value) or as the next argument, and
 * looks the name up in OPTION_NAMES. It hands each value to set_option, which checks and stores
 * it, while the flags set booleans and --help or --version end the walk at once. Arguments not
 * taken by an option are operands. After the walk, the option names collected as spelled decide,
 * together with the operands, whether summarize_operands or study_operands accepts the whole
 * command line.
 */
#include "sweep/options.hpp"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <vector>

#include "run/suggest.hpp"
#include "sweep/plot_script.hpp"
#include "sweep/study.hpp"

namespace vaultmix::sweep {
namespace {

bool parse_unsigned(std::string_view text, std::uint64_t& n) {
    // from_chars takes only digits for an unsigned type: no sign, no spaces. An overflow sets an
    // error code, and trailing text such as "12x" fails the end check, so only a whole number that
    // fits in 64 bits passes.
    const auto r = std::from_chars(text.data(), text.data() + text.size(), n);
    return !text.empty() && r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// The parser's options; the --help text lists each.
const OptionName OPTION_NAMES[] = {
    {"-o", true},           {"--output", true}, {"--threads", true}, {"--samples", true},
    {"--seed", true},       {"--part", true},   {"--plot", true},    {"--properties", true},
    {"--sampling", true},   {"--summary", true}, {"--coverage", true}, {"--confidence", true},
    {"--bound", true},      {"--deck", true},
    {"--solve", true},      {"--target", true}, {"--within", true},  {"--summarize", false},
    {"-h", false},          {"--help", false},  {"--version", false},
};

// The option spelled `name`, or nullptr when there is none.
const OptionName* find_option(std::string_view name) {
    // An exact match only: no prefix is taken as an abbreviation, so "--out" is an unknown option.
    for (const OptionName& option : OPTION_NAMES) {
        if (name == option.name) {
            return &option;
        }
    }
    return nullptr;
}

// The error for the argument `arg`, whose option name is `name`: an option
// there is none of (`option` null), named whole as GNU tools name it, with
// the option it was likely meant to be; or --name=value for an `option`
// that takes no value.
std::string option_error(std::string_view arg, std::string_view name, const OptionName* option) {
    // A known option reaches here only when it was given as --name=value but takes no value.
    if (option != nullptr) {
        return "option '" + std::string(name) + "' doesn't allow an argument";
    }
    // Every spelling is offered for the suggestion, which is matched on the name alone; the
    // message quotes the whole argument, =value included.
    std::vector<std::string_view> spellings;
    for (const OptionName& known : OPTION_NAMES) spellings.emplace_back(known.name);
    const std::string hint = did_you_mean(name, spellings);
    return "unrecognized option '" + std::string(arg) + "'" + (hint.empty() ? "" : "; " + hint);
}

}  // namespace

// A view of the static array, valid for the whole run.
std::span<const OptionName> option_names() { return OPTION_NAMES; }

bool is_case_file(std::string_view name) {
    // Only the base name after the last '/' is tested, and it needs something before the
    // extension: "x.toml" is a case file, "dir/.toml" is not.
    const std::size_t slash = name.rfind('/');
    const std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
    return base.size() > 5 && base.ends_with(".toml");
}

std::string assignment_error(std::string_view assignment) {
    const std::size_t eq = assignment.find('=');
    const std::string_view name = assignment.substr(0, eq);
    // With no '=' there is no name to match and no suggestion is sought; otherwise the name is
    // matched against the deck variables only.
    const std::string hint = eq == std::string_view::npos ? "" : did_you_mean(name, VARIABLE_NAMES);
    const std::string quoted = "'" + std::string(assignment) + "': ";
    // No close variable name (or no '=') gives the generic message listing the seven deck
    // variables.
    if (hint.empty()) {
        return quoted + "expected VAR=VALUES with VAR one of VCONT PCONT TCONT TREFK VPS VSPPS UPS";
    }
    return quoted + std::string(name) + " is not a variable; " + hint;
}

const char* usage_text() {
    return "usage: vaultmix-sweep [-o FILE] [--threads N] [--plot FILE.svg|.png|.pdf] [--part K/N]\n"
           "                      [--properties fits|if97] DECK VAR=VALUES [VAR=VALUES]\n"
           "       vaultmix-sweep --samples N [--seed S] [options] DECK VAR=DIST [VAR=DIST]...\n"
           "       vaultmix-sweep --solve VAR --target OUT=VALUE [--within A:B] [options] DECK [VAR2=VALUES ...]\n"
           "       vaultmix-sweep --summarize [--plot FILE.svg [--deck DECK]] [--summary FILE.json] FILE.csv...\n"
           "       vaultmix-sweep --help | --version\n"
           "VAR: VCONT PCONT TCONT TREFK VPS VSPPS UPS; with a DECK named CASE.toml, its keys:\n"
           "     containment.NAME, air.NAME, release.ID.NAME (ID a release's name or number)\n"
           "VALUES: FROM:TO:N, FROM:TO:N:log or a comma list; DIST: uniform:A:B, normal:MEAN:SD,\n"
           "     triangular:A:MODE:B, lognormal:MEDIAN:GSD, truncnormal:MEAN:SD:A:B, choice:A,B,C;\n"
           "     a case file's key takes a unit after them: 0.1:0.3:5:MPa\n"
           "OUT: TFIN PTFIN PVFIN PAFIN\n";
}

namespace {

// The --help text, its option list matching OPTION_NAMES.
constexpr const char HELP_TEXT[] =
           "usage: vaultmix-sweep [options] DECK VAR=VALUES [VAR=VALUES]\n"
           "       vaultmix-sweep --samples N [--seed S] [options] DECK VAR=DIST [VAR=DIST]...\n"
           "       vaultmix-sweep --solve VAR --target OUT=VALUE [--within A:B] [options] DECK\n"
           "                      [VAR2=VALUES [VAR3=VALUES]]\n"
           "       vaultmix-sweep --summarize [--plot FILE.svg [--deck DECK]] [--summary FILE.json] FILE.csv...\n"
           "       vaultmix-sweep --help | --version\n"
           "Runs the vaultmix model on the deck DECK with some of its values replaced: one\n"
           "CSV row per case, then a summary of the study on standard error. A DECK named\n"
           "CASE.toml is a case file, whose keys the study varies.\n"
           "\n"
           "VAR     VCONT (m3), PCONT (Pa), TCONT (°C), TREFK (K), VPS (m3), VSPPS (m3/kg), UPS (J/kg)\n"
           "        of a case file: containment.NAME, air.NAME or release.ID.NAME (ID a\n"
           "        release's name or its number from 1), a key it states (or the humidity,\n"
           "        the air's constants, a release's quality for its state)\n"
           "VALUES  FROM:TO:N       N evenly spaced values, both ends included\n"
           "        FROM:TO:N:log   N geometrically spaced values (FROM, TO of one sign)\n"
           "        A,B,C           a list of values (one value fixes the variable)\n"
           "        A grid study varies one or two VARs; the first varies fastest.\n"
           "        A case file's key reads VALUES and DIST in the unit the file writes it\n"
           "        in, or in the one after them: 0.1:0.3:5:MPa, 300,354:m3, normal:5:1:t\n"
           "DIST    uniform:A:B     uniform from A to B\n"
           "        normal:MEAN:SD  normal with that mean and standard deviation\n"
           "        triangular:A:MODE:B      triangular from A to B, peaked at MODE\n"
           "        lognormal:MEDIAN:GSD     lognormal by its median and geometric SD (> 1)\n"
           "        truncnormal:MEAN:SD:A:B  the normal cut to A to B\n"
           "        choice:A,B,C    one of the values, each as likely\n"
           "        A DIST that can draw a value outside VAR's physical limits is refused.\n"
           "OUT     TFIN (°C), PTFIN, PVFIN, PAFIN (Pa)\n"
           "\n"
           "Options:\n"
           "  -o, --output FILE  write the CSV to FILE (default: standard output)\n"
           "  --threads N        run on N threads, 1 to 1024 (default: one per processor)\n"
           "  --samples N        a Monte Carlo study of N cases (default: a grid study)\n"
           "  --seed S           the Monte Carlo seed, 0 to 18446744073709551615 (default: 0)\n"
           "  --sampling random|lhs\n"
           "                     the Monte Carlo draws: each case on its own, or a Latin\n"
           "                     hypercube, one case in each of N strata of equal\n"
           "                     probability of every VAR (default: random)\n"
           "  --part K/N         run only the K-th of N slices of the cases (default: 1/1, all)\n"
           "  --properties fits|if97\n"
           "                     the property set of every case: the polynomial fits, 5 to\n"
           "                     200 °C, or IAPWS-IF97, 0.01 to 350 °C (default: fits; a\n"
           "                     case file's own)\n"
           "  --plot FILE.svg    draw PTFIN and TFIN against the first VAR with gnuplot\n"
           "                     (default: no plot; a deck's study only)\n"
           "  --solve VAR        find the VAR at which the final OUT of --target OUT=VALUE\n"
           "                     is met, for the deck or each case of the VAR2 grid; the\n"
           "                     row adds target and solution (exact, unconverged, none)\n"
           "  --target OUT=VALUE\n"
           "                     the target of --solve: the final OUT equal to VALUE; each\n"
           "                     of --solve and --target needs the other\n"
           "  --within A:B       search VAR from A to B (default: a bracket grown from the\n"
           "                     deck's value inside physical limits); A:B:UNIT for a key\n"
           "  --summarize        read the CSV files of one study (its parts in any order, or\n"
           "                     joined) and print the whole study's summary; no option\n"
           "                     but --plot, --deck, --summary and the bound's goes with it\n"
           "  --deck DECK        with --summarize: the study's base deck, whose title the\n"
           "                     plot takes (its fixed values must be the rows')\n"
           "  --summary FILE.json\n"
           "                     also write the summary's figures to FILE.json (a Monte\n"
           "                     Carlo or grid study, or --summarize)\n"
           "  --coverage P       the Monte Carlo bound's content, 0 < P < 1 (default: 0.95)\n"
           "  --confidence C     ... and its confidence, 0 < C < 1 (default: 0.95)\n"
           "  --bound upper|lower|two-sided\n"
           "                     the side of Wilks' bound (default: upper)\n"
           "  -h, --help         print this text and exit\n"
           "  --version          print the version and exit\n"
           "\n"
           "Exit status:\n"
           "  0   the study ran, whatever its cases' endings\n"
           "  4   a bad argument\n"
           "  5   the plot could not be made (the CSV is complete)\n"
           "  6   --summarize: the files are not one whole study of a deck, or --deck is not\n"
           "      the study's deck\n"
           "  7   the study could not have the memory it needs\n"
           "  9, 24, 29, 30, 39, 42, 43, 59, 64  a bad deck or case file, as vaultmix numbers it\n"
           "  30  the output file cannot be opened, or the output or plot file is the deck,\n"
           "      standard output or error, or a CSV file the run reads or writes\n"
           "  38  writing the CSV, the summary of --summarize or the --summary file failed\n"
           "\n"
           "The CSV's columns, the summary and the recipes for GNU parallel and array jobs:\n"
           "man vaultmix-sweep\n";

}  // namespace

// The pointer is to the static text and stays valid for the whole run.
const char* help_text() { return HELP_TEXT; }

namespace {

// "" or why `value` cannot name the plot file (`shown` as given).
std::string plot_name_error(std::string_view value, const std::string& shown) {
    // The messages quote `shown` (name and value) while `value` alone is tested.
    if (value.empty()) return "'" + shown + "': empty file name";
    // The name goes into gnuplot's commands: no line breaks or other
    // control characters in it.
    for (const char c : value) {
        // The cast keeps bytes of 0x80 and above (such as UTF-8) from counting as negative, so
        // only bytes below 0x20 and DEL are refused.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return "'--plot': the file name holds a control character";
    }
    // The format comes from the extension; an empty terminal means the name ends in none of the
    // three.
    if (plot_terminal(value).empty()) {
        return "'" + shown + "': the plot's name must end in .svg, .png or .pdf, which give its format";
    }
    return "";
}

// Sets --summary, --coverage, --confidence, --bound or --deck (`name`) to
// `value`.
bool set_summary_option(std::string_view name, std::string_view value, Options& o, std::string& error) {
    // The error text shows "name value" even when the option was given as --name=value.
    const std::string shown = std::string(name) + " " + std::string(value);
    if (name == "--summary") {
        // The value is stored even when empty; the error makes the call return false.
        if (value.empty()) error = "'" + shown + "': empty file name";
        o.summary = value;
    } else if (name == "--deck") {
        if (value.empty()) error = "'" + shown + "': empty file name";
        o.summarize_deck = value;
    } else if (name == "--bound") {
        if (!parse_bound_side(value, o.bound.side)) error = "'" + shown + "': the bound must be upper, lower or two-sided";
    } else {
        // Only --coverage and --confidence remain here; `x` is the field to set, and the negated
        // test also refuses NaN. name.substr(2) drops the dashes, giving "the coverage must
        // be...".
        double& x = name == "--coverage" ? o.bound.coverage : o.bound.confidence;
        if (!parse_real(value, x) || !(x > 0.0 && x < 1.0)) {
            error = "'" + shown + "': the " + std::string(name.substr(2)) + " must be a fraction strictly between 0 and 1";
        }
    }
    return error.empty();
}

// Sets the option `name` (a known one) to `value`.
bool set_option(std::string_view name, std::string_view value, Options& o, std::string& error) {
    const std::string shown = std::string(name) + " " + std::string(value);
    std::uint64_t n = 0;
    // The five options of the summary and its bound are handled together.
    if (name == "--summary" || name == "--coverage" || name == "--confidence" || name == "--bound" ||
        name == "--deck") {
        return set_summary_option(name, value, o, error);
    } else if (name == "-o" || name == "--output") {
        if (value.empty()) { error = "'" + shown + "': empty file name"; return false; }
        o.output = value;
    } else if (name == "--plot") {
        error = plot_name_error(value, shown);
        if (!error.empty()) return false;
        o.plot = value;
    } else if (name == "--properties") {
        // properties_given is true only when the value parses, so it records that --properties was
        // accepted.
        o.properties_given = parse_property_set(value, o.properties);
        if (!o.properties_given) {
            error = "'" + shown + "': the property set must be fits or if97";
            return false;
        }
    } else if (name == "--solve" || name == "--target" || name == "--within") {
        // Only emptiness is checked here; the conditional picks which of the three strings takes
        // the value.
        if (value.empty()) { error = "'" + shown + "': empty value"; return false; }
        (name == "--solve" ? o.solve : name == "--target" ? o.target : o.within) = value;
    } else if (name == "--threads") {
        // parse_unsigned refuses signs, so "-2", "0" and "2000" all fail the range 1 to 1024.
        if (!parse_unsigned(value, n) || n == 0 || n > 1024) {
            error = "'" + shown + "': the thread count must be 1 to 1024";
            return false;
        }
        o.threads = static_cast<unsigned>(n);
    } else if (name == "--samples") {
        // 0 is refused because the rest of the parser reads samples == 0 as "no --samples",
        // meaning a grid study.
        if (!parse_unsigned(value, n) || n == 0) {
            error = "'" + shown + "': the sample count must be a whole number of at least 1";
            return false;
        }
        o.samples = n;
    } else if (name == "--sampling") {
        if (value != "random" && value != "lhs") {
            error = "'" + shown + "': the sampling must be random or lhs";
            return false;
        }
        o.latin_hypercube = value == "lhs";
    } else if (name == "--seed") {
        // The whole 64-bit range is accepted: 18446744073709551615 passes, one more overflows and
        // fails.
        if (!parse_unsigned(value, n)) {
            error = "'" + shown + "': the seed must be a whole number from 0 to 18446744073709551615";
            return false;
        }
        o.seed = n;
    } else {  // --part K/N
        const std::size_t slash = value.find('/');
        std::uint64_t k = 0, parts = 0;
        // "3/2" fails (K > N), "0/4" fails (K is 0), "2/" fails (an empty N does not parse), and
        // "2/4" gives part 2 of 4.
        if (slash == std::string_view::npos || !parse_unsigned(value.substr(0, slash), k) ||
            !parse_unsigned(value.substr(slash + 1), parts) || parts == 0 || k == 0 || k > parts) {
            error = "'" + shown + "': expected K/N with 1 <= K <= N";
            return false;
        }
        o.part = k;
        o.parts = parts;
    }
    return true;
}

// The operands of --summarize, which takes no option but --plot, --summary
// and the bound's (--coverage, --confidence, --bound): the first
// other option `given` is refused, named as given.
bool summarize_operands(Options& o, const std::vector<std::string_view>& operands,
                        const std::vector<std::string_view>& given, std::string& error) {
    // `given` holds only options with values, spelled as given, so "-o" and "--output" are both
    // refused here.
    for (const std::string_view name : given) {
        if (name != "--plot" && name != "--summary" && name != "--coverage" && name != "--confidence" &&
            name != "--bound" && name != "--deck") {
            error = "'" + std::string(name) + "' does not go with '--summarize', which reads the study from CSV files";
            return false;
        }
    }
    // --deck only titles the plot, so without --plot it is refused.
    if (!o.summarize_deck.empty() && o.plot.empty()) {
        error = "'--deck " + o.summarize_deck + "' titles the plot; it needs --plot FILE";
        return false;
    }
    if (operands.empty()) {
        error = "'--summarize' needs the study's CSV files";
        return false;
    }
    // Every operand is taken as a CSV file; none is taken as a deck.
    o.files.assign(operands.begin(), operands.end());
    return true;
}

// Declared before parse_options, which calls it, and defined after.
bool study_operands(Options& o, const std::vector<std::string_view>& operands,
                    const std::vector<std::string_view>& given, std::string& error);

}  // namespace

bool parse_options(int argc, const char* const* argv, Options& o, std::string& error) {
    // Set by "--": every later argument is an operand, even one beginning with '-'.
    bool only_operands = false;
    std::vector<std::string_view> operands;
    std::vector<std::string_view> given;  // the options with a value, as spelled
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // A lone "-" and anything not beginning with '-' are operands.
        if (only_operands || arg.size() < 2 || arg[0] != '-') {
            operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            only_operands = true;
            continue;
        }
        // --name=value or --name value (-o FILE).
        std::string_view name = arg, value;
        const std::size_t eq = arg.find('=');
        // Only long options take inline values: "-o=x" and "-ofile" are looked up whole and fail
        // as unrecognized.
        const bool inline_value = arg.starts_with("--") && eq != std::string_view::npos;
        if (inline_value) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        const OptionName* const option = find_option(name);
        // Both an unknown name and a flag given a value end the parse with option_error.
        if (option == nullptr || (inline_value && !option->takes_value)) {
            error = option_error(arg, name, option);
            return false;
        }
        // A flag other than --summarize returns at once: arguments after --help or --version are
        // not checked, and neither are the operand rules.
        if (!option->takes_value) {
            if (name == "--summarize") {
                o.summarize = true;
                continue;
            }
            (name == "--version" ? o.version : o.help) = true;
            return true;
        }
        if (!inline_value) {
            // An option with a value as the last argument has nothing to take.
            if (i + 1 >= argc) {
                error = "option '" + std::string(name) + "' needs a value";
                return false;
            }
            // The next argument is taken even if it begins with '-': "-o --threads" writes the CSV
            // to a file named "--threads".
            value = argv[++i];
        }
        // A repeated option runs set_option again, so its later value replaces the earlier one.
        if (!set_option(name, value, o, error)) {
            return false;
        }
        // Recorded after a value is accepted, with the name part only, so the operand checks can
        // tell given options from defaults.
        given.push_back(name);
    }
    // The operand checks run after every option is read, so the options' order on the command line
    // does not matter to them.
    return o.summarize ? summarize_operands(o, operands, given, error)
                       : study_operands(o, operands, given, error);
}

namespace {

// The operands of a study: the deck, then its VAR=VALUES.
bool study_operands(Options& o, const std::vector<std::string_view>& operands,
                    const std::vector<std::string_view>& given, std::string& error) {
    // --deck is recorded in `given`, so its mere presence is refused outside --summarize.
    if (std::find(given.begin(), given.end(), "--deck") != given.end()) {
        error = "'--deck " + o.summarize_deck + "' goes with '--summarize'; a study's deck is its first operand";
        return false;
    }
    for (const char* bound : {"--coverage", "--confidence", "--bound"}) {
        // o.samples is 0 only when --samples was not given, since set_option refuses 0.
        if (std::find(given.begin(), given.end(), bound) != given.end() && o.samples == 0) {
            error = "'" + std::string(bound) + "': the Wilks bound's settings need --samples N (a Monte Carlo study)";
            return false;
        }
    }
    const bool seed_given = std::find(given.begin(), given.end(), "--seed") != given.end();
    if (seed_given && o.samples == 0) {
        // The parsed seed is shown, so "--seed 007" is quoted as "--seed 7".
        error = "'--seed " + std::to_string(o.seed) + "': a seed needs --samples N";
        return false;
    }
    if (std::find(given.begin(), given.end(), "--sampling") != given.end() && o.samples == 0) {
        error = std::string("'--sampling ") + (o.latin_hypercube ? "lhs" : "random") + "': a sampling needs --samples N";
        return false;
    }
    if (operands.empty()) {
        error = "missing DECK";
        return false;
    }
    // The first operand is the deck; the rest are kept as VAR=VALUES text unchecked here.
    o.deck = operands[0];
    for (std::size_t k = 1; k < operands.size(); ++k) {
        o.assignments.emplace_back(operands[k]);
    }
    // --solve may run on the deck alone; any other study needs at least one assignment.
    if (o.assignments.empty() && o.solve.empty()) {
        error = "missing VAR=VALUES after the deck '" + o.deck + "'";
        return false;
    }
    return true;
}

}  // namespace

}  // namespace vaultmix::sweep
