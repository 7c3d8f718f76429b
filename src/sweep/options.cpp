#include "sweep/options.hpp"

#include <charconv>
#include <string_view>

namespace vaultmix::sweep {
namespace {

bool parse_unsigned(std::string_view text, std::uint64_t& n) {
    const auto r = std::from_chars(text.data(), text.data() + text.size(), n);
    return !text.empty() && r.ec == std::errc() && r.ptr == text.data() + text.size();
}

}  // namespace

const char* usage_text() {
    return "usage: vaultmix-sweep [-o FILE] [--threads N] [--plot FILE.svg] [--part K/N] [--properties fits|if97]\n"
           "                      DECK VAR=VALUES [VAR=VALUES]\n"
           "       vaultmix-sweep --samples N [--seed S] [options] DECK VAR=DIST [VAR=DIST]...\n"
           "       vaultmix-sweep --solve VAR --target OUT=VALUE [--within A:B] [options] DECK [VAR2=VALUES ...]\n"
           "       vaultmix-sweep --help | --version\n"
           "VAR: VCONT PCONT TCONT TREFK VPS VSPPS UPS\n"
           "VALUES: FROM:TO:N, FROM:TO:N:log or a comma list; DIST: uniform:A:B or normal:MEAN:SD\n"
           "OUT: TFIN PTFIN PVFIN PAFIN\n";
}

namespace {

// Sets the option `name` (a known one) to `value`.
bool set_option(std::string_view name, std::string_view value, Options& o, std::string& error) {
    const std::string shown = std::string(name) + " " + std::string(value);
    std::uint64_t n = 0;
    if (name == "-o" || name == "--output") {
        if (value.empty()) { error = "'" + shown + "': empty file name"; return false; }
        o.output = value;
    } else if (name == "--plot") {
        if (value.empty()) { error = "'" + shown + "': empty file name"; return false; }
        // The name goes into gnuplot's commands: no line breaks or other
        // control characters in it.
        for (const char c : value) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                error = "'--plot': the file name holds a control character";
                return false;
            }
        }
        o.plot = value;
    } else if (name == "--properties") {
        if (!parse_property_set(value, o.properties)) {
            error = "'" + shown + "': the property set must be fits or if97";
            return false;
        }
    } else if (name == "--solve" || name == "--target" || name == "--within") {
        if (value.empty()) { error = "'" + shown + "': empty value"; return false; }
        (name == "--solve" ? o.solve : name == "--target" ? o.target : o.within) = value;
    } else if (name == "--threads") {
        if (!parse_unsigned(value, n) || n == 0 || n > 1024) {
            error = "'" + shown + "': the thread count must be 1 to 1024";
            return false;
        }
        o.threads = static_cast<unsigned>(n);
    } else if (name == "--samples") {
        if (!parse_unsigned(value, n) || n == 0) {
            error = "'" + shown + "': the sample count must be a whole number of at least 1";
            return false;
        }
        o.samples = n;
    } else if (name == "--seed") {
        if (!parse_unsigned(value, n)) {
            error = "'" + shown + "': the seed must be a whole number from 0 to 18446744073709551615";
            return false;
        }
        o.seed = n;
    } else {  // --part K/N
        const std::size_t slash = value.find('/');
        std::uint64_t k = 0, parts = 0;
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

}  // namespace

bool parse_options(int argc, const char* const* argv, Options& o, std::string& error) {
    bool only_operands = false;
    bool seed_given = false;
    std::vector<std::string_view> operands;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (only_operands || arg.size() < 2 || arg[0] != '-') {
            operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            only_operands = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            o.help = true;
            return true;
        }
        if (arg == "--version") {
            o.version = true;
            return true;
        }
        // --name=value or --name value (-o FILE).
        std::string_view name = arg, value;
        bool inline_value = false;
        if (const std::size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            inline_value = true;
        }
        const bool known = name == "-o" || name == "--output" || name == "--threads" ||
                           name == "--samples" || name == "--seed" || name == "--plot" ||
                           name == "--part" || name == "--properties" || name == "--solve" ||
                           name == "--target" || name == "--within";
        if (!known) {
            error = "unknown option '" + std::string(arg) + "'";
            return false;
        }
        if (!inline_value) {
            if (i + 1 >= argc) {
                error = "option '" + std::string(name) + "' needs a value";
                return false;
            }
            value = argv[++i];
        }
        if (!set_option(name, value, o, error)) {
            return false;
        }
        seed_given = seed_given || name == "--seed";
    }
    if (seed_given && o.samples == 0) {
        error = "'--seed " + std::to_string(o.seed) + "': a seed needs --samples N";
        return false;
    }
    if (operands.empty()) {
        error = "missing DECK";
        return false;
    }
    o.deck = operands[0];
    for (std::size_t k = 1; k < operands.size(); ++k) {
        o.assignments.emplace_back(operands[k]);
    }
    if (o.assignments.empty() && o.solve.empty()) {
        error = "missing VAR=VALUES after the deck '" + o.deck + "'";
        return false;
    }
    return true;
}

}  // namespace vaultmix::sweep
