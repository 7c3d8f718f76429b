// A deck number read in two stages: scan_number() walks the token once
// into a plain record of its parts and its first fault, convert() makes the
// double and applies the range rule. Neither reads past the text it is given.
#pragma once

#include <string>
#include <string_view>

#include "run/scan_error.hpp"

namespace vaultmix {

// A number token split into its parts: [sign] mantissa [exponent], where
// the exponent is a letter E/D/Q (either case) with an optional signed digit
// string, or a sign with digits and no letter. The views point into the
// scanned text.
struct NumberScan {
    // The first fault, none when the token is a number. A fault in the form
    // of the whole token (a stray character, a second point or letter, two
    // signs in a row, a letter before any digit, no digit, a trailing sign)
    // outranks one found in its parts.
    ScanError error = ScanError::none;
    char character = '\0';         // the stray character, for foreign_character
    bool negative = false;
    std::string_view mantissa;     // digits with at most one point
    long long integer_digits = 0;  // mantissa digits before the point (all without one)
    long long first_nonzero = -1;  // index of the leading nonzero mantissa digit; -1: none
    bool exponent_negative = false;
    std::string_view exponent;     // the exponent's digits; empty without any
};

// Contract: t is a whole token (no separator in it), or the text before a
// repeat asterisk, which may be empty (no_digit then). One walk over t
// fills the scan; on a fault only `error` and `character` are meaningful.
NumberScan scan_number(std::string_view t);

struct Conversion {
    double value = 0.0;
    ScanError error = ScanError::none;
};

// Contract: s is a scan without fault. Returns its double, correctly
// rounded; `buffer` is overwritten with the number rewritten in the form
// from_chars reads. Out of range, a value whose leading nonzero digit
// stands at 10^0 or above overflows (out_of_range); anything smaller
// underflows below the least subnormal and gives zero with the mantissa's
// sign.
Conversion convert(const NumberScan& s, std::string& buffer);

}  // namespace vaultmix
