// The solve's arguments.
#include <cmath>

#include "run/suggest.hpp"
#include "sweep/solve.hpp"
#include "sweep/study.hpp"

namespace vaultmix::sweep {
namespace {

// "NAME is not a KIND; did you mean 'CLOSE'?" when one of `names` is close
// to `name`, "" when none is.
std::string close_name(std::string_view name, const char* kind, std::span<const std::string_view> names) {
    const std::string hint = did_you_mean(name, names);
    return hint.empty() ? "" : std::string(name) + " is not " + kind + "; " + hint;
}

}  // namespace

std::string parse_solve_target(const std::string& solved, const std::string& target, SolveRequest& request) {
    const std::size_t eq = target.find('=');
    const auto out = output_index(std::string_view(target).substr(0, eq));
    if (target.empty()) return "'--solve " + solved + "' needs --target OUT=VALUE";
    if (eq == std::string::npos || !out) {
        const std::string close =
            eq == std::string::npos ? "" : close_name(std::string_view(target).substr(0, eq), "an output", OUTPUT_NAMES);
        if (!close.empty()) return "'--target " + target + "': " + close;
        return "'--target " + target + "': expected OUT=VALUE with OUT one of TFIN PTFIN PVFIN PAFIN";
    }
    request.output = *out;
    if (!parse_real(std::string_view(target).substr(eq + 1), request.target)) {
        return "'--target " + target + "': the value is not a number";
    }
    return "";
}

std::string parse_solve_request(const std::string& variable, const std::string& target,
                             const std::string& within, SolveRequest& request) {
    const auto v = variable_index(variable);
    if (!v) {
        const std::string close = close_name(variable, "a variable", VARIABLE_NAMES);
        if (!close.empty()) return "'--solve " + variable + "': " + close;
        return "'--solve " + variable + "': expected one of VCONT PCONT TCONT TREFK VPS VSPPS UPS";
    }
    request.variable = *v;
    if (std::string why = parse_solve_target(variable, target, request); !why.empty()) return why;
    request.within = !within.empty();
    if (request.within) {
        const std::size_t colon = within.find(':');
        if (colon == std::string::npos ||
            !parse_real(std::string_view(within).substr(0, colon), request.low) ||
            !parse_real(std::string_view(within).substr(colon + 1), request.high)) {
            return "'--within " + within + "': expected A:B, two numbers";
        }
        if (!(request.low < request.high)) return "'--within " + within + "': A must be below B";
    }
    return "";
}

}  // namespace vaultmix::sweep
