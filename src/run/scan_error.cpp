#include "run/scan_error.hpp"

#include "run/diagnostics.hpp"

namespace vaultmix {

int scan_error_diagnostic(ScanError error) {
    switch (error) {
    case ScanError::none:
        return 0;
    case ScanError::text_after_exponent:
    case ScanError::repeat_count_not_whole:
    case ScanError::out_of_range:
        return DIAG_CONVERSION;
    case ScanError::foreign_character:
    case ScanError::second_point:
    case ScanError::second_exponent_letter:
    case ScanError::two_signs:
    case ScanError::letter_before_digit:
    case ScanError::no_mantissa_digit:
    case ScanError::no_digit:
    case ScanError::sign_without_digits:
    case ScanError::exponent_without_digits:
    case ScanError::missing_repeat_count:
        break;
    }
    return DIAG_SYNTAX;
}

DeckFaultReason deck_fault_reason(ScanError error) {
    switch (error) {
    case ScanError::none:
    case ScanError::foreign_character:
        break;
    case ScanError::second_point:
        return DeckFaultReason::second_point;
    case ScanError::second_exponent_letter:
        return DeckFaultReason::second_exponent_letter;
    case ScanError::two_signs:
        return DeckFaultReason::two_signs;
    case ScanError::letter_before_digit:
        return DeckFaultReason::letter_before_digit;
    case ScanError::no_mantissa_digit:
        return DeckFaultReason::no_mantissa_digit;
    case ScanError::no_digit:
        return DeckFaultReason::no_digit;
    case ScanError::sign_without_digits:
        return DeckFaultReason::sign_without_digits;
    case ScanError::exponent_without_digits:
        return DeckFaultReason::exponent_without_digits;
    case ScanError::text_after_exponent:
        return DeckFaultReason::text_after_exponent;
    case ScanError::missing_repeat_count:
        return DeckFaultReason::missing_repeat_count;
    case ScanError::repeat_count_not_whole:
        return DeckFaultReason::repeat_count_not_whole;
    case ScanError::out_of_range:
        return DeckFaultReason::out_of_range;
    }
    return DeckFaultReason::foreign_character;
}

}  // namespace vaultmix
