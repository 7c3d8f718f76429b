#include "run/scan_error.hpp"

#include <array>
#include <string>

#include "run/deck_input.hpp"
#include "run/diagnostics.hpp"

namespace vaultmix {
namespace {

// "holds the character 'c'" for each of the 256 byte values, made once.
using CharacterPhrase = std::array<char, sizeof "holds the character 'c'">;

const CharacterPhrase& character_phrase(char character) {
    static const std::array<CharacterPhrase, 256> phrases = [] {
        std::array<CharacterPhrase, 256> table{};
        for (int b = 0; b < 256; ++b) {
            std::string shown(1, static_cast<char>(b));
            show_control_bytes_as_marks(shown);
            const std::string text = "holds the character '" + shown + "'";
            text.copy(table[b].data(), text.size());
        }
        return table;
    }();
    return phrases[static_cast<unsigned char>(character)];
}

}  // namespace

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

const char* scan_error_phrase(ScanError error, char character) {
    switch (error) {
    case ScanError::none:
        return "";
    case ScanError::foreign_character:
        return character_phrase(character).data();
    case ScanError::second_point:
        return "has a second decimal point";
    case ScanError::second_exponent_letter:
        return "has a second exponent letter";
    case ScanError::two_signs:
        return "has two signs in a row";
    case ScanError::letter_before_digit:
        return "has an exponent letter before any digit";
    case ScanError::no_mantissa_digit:
        return "has no digit before its exponent";
    case ScanError::no_digit:
        return "has no digit";
    case ScanError::sign_without_digits:
        return "has a sign without digits";
    case ScanError::exponent_without_digits:
        return "has an exponent without digits";
    case ScanError::text_after_exponent:
        return "has text after its exponent";
    case ScanError::missing_repeat_count:
        return "has no repeat count before its asterisk";
    case ScanError::repeat_count_not_whole:
        return "has a repeat count that is not a whole number";
    case ScanError::out_of_range:
        return "is too large for a number";
    }
    return "";
}

}  // namespace vaultmix
