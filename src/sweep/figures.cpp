/*
 * Formats numbers for the summary's reader with std::to_chars, which rounds correctly from the
 * double's exact value. significant reads the exponent of the rounded scientific digits and picks
 * scientific, whole-number or fixed form from it. decimals gives a fixed count of places, and mpa,
 * celsius and deck_figure add units on top of the two. ordinal adds English suffixes, and
 * infinities and NaN go to shortest_text.
 */
#include "sweep/figures.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "report/shortest_form.hpp"
#include "sweep/study.hpp"

namespace vaultmix::sweep {

std::string significant(double x, int digits) {
    char buf[400];
    // Zero has no exponent to read, so it is written with digits-1 decimals: 5 digits give
    // "0.0000". Infinities and NaN go to shortest_text unchanged.
    if (!std::isfinite(x) || x == 0.0) {
        if (x == 0.0) {
            return std::string(buf, std::to_chars(buf, buf + sizeof buf, 0.0, std::chars_format::fixed,
                                                  digits - 1).ptr);
        }
        return shortest_text(x);
    }
    // The correctly rounded digits first; their exponent decides the form
    // (a value rounded up to the next power of ten takes that exponent).
    const auto sci = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, digits - 1);
    const std::string scientific(buf, sci.ptr);
    // The exponent is the rounded one: 99999.7 to 5 digits gives "1.0000e+05", exponent 5, not the
    // 4 of the unrounded value.
    const int exponent = std::atoi(scientific.c_str() + scientific.find('e') + 1);
    if (exponent < -4 || exponent >= 15) {
        return scientific;
    }
    // Printing x with 0 decimals would show too many digits (123456 to 5 digits would stay
    // 123456), so the rounded scientific text is read back and printed: 1.2346e+05 gives "123460".
    if (exponent >= digits - 1) {
        // Whole digits only: the rounded value is an integer below 2^53.
        double rounded = 0.0;
        std::from_chars(scientific.data(), scientific.data() + scientific.size(), rounded);
        return std::string(buf, std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, 0).ptr);
    }
    // digits-1-exponent decimals keep exactly `digits` significant ones: 84.5701 to 5 digits has
    // exponent 1, so 3 decimals give "84.570".
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed,
                                          digits - 1 - exponent).ptr);
}

std::string decimals(double x, int places) {
    char buf[400];
    if (!std::isfinite(x)) {
        return shortest_text(x);
    }
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, places).ptr);
}

std::string mpa(double pascal) { return significant(pascal / 1e6, 5) + " MPa"; }

std::string celsius(double degrees) { return decimals(degrees, 2) + " °C"; }

std::string deck_figure(int variable, double x) {
    // TCONT is matched by its name, so it shows as °C with 2 decimals, not 5 significant digits.
    if (VARIABLE_NAMES[variable] == "TCONT") {
        return celsius(x);
    }
    return significant(x, 5) + " " + std::string(VARIABLE_UNITS[variable]);
}

std::string ordinal(std::uint64_t r) {
    const char* suffix = "th";
    // 11, 12 and 13 (mod 100) keep "th" whatever their last digit: 112 gives "112th", 21 gives
    // "21st", 103 gives "103rd".
    if (r % 100 < 11 || r % 100 > 13) {
        if (r % 10 == 1) suffix = "st";
        if (r % 10 == 2) suffix = "nd";
        if (r % 10 == 3) suffix = "rd";
    }
    return std::to_string(r) + suffix;
}

}  // namespace vaultmix::sweep
