// Why a deck number failed to scan or convert, and the deck fault
// reason it makes. The reader keeps the first reason it finds; the
// diagnostic that ends the run follows from the reason alone.
#pragma once

#include "run/deck_input.hpp"

namespace vaultmix {

enum class ScanError {
    none,
    foreign_character,        // a character no number holds: 1.5x, abc, 1;5
    second_point,             // 1.2.3
    second_exponent_letter,   // 1E5E2
    two_signs,                // two signs with no digit between: +-5, 1E+-5
    letter_before_digit,      // an exponent letter before any digit: E5, -E5, .E5
    no_mantissa_digit,        // a sign exponent after a point alone: .-5
    no_digit,                 // no digit at all: ., -.
    sign_without_digits,      // a sign alone, or after a whole exponent: +, 1E5+
    exponent_without_digits,  // an exponent sign without digits: 1E+, 1E+.5, 5+
    text_after_exponent,      // text left over after a whole exponent: 1E5.0, 1E.5, 1+2+3
    missing_repeat_count,     // an asterisk with no count before it: *5
    repeat_count_not_whole,   // a count that reads as a number, not a whole one: 2.5*1.0
    out_of_range,             // a magnitude above the largest finite double: 1E400
};

// Contract: DIAG_CONVERSION (64) for a text that holds a number the reader
// cannot use (text after a whole exponent, a count that is not whole, out of
// range), DIAG_SYNTAX (59) for every other fault; 0 for none.
int scan_error_diagnostic(ScanError error);

// Contract: the fault reason a deck fault of `error` carries (never
// called with none).
DeckFaultReason deck_fault_reason(ScanError error);

}  // namespace vaultmix
