// The number scanner keeps why a token is no number: each malformed token
// against the reason it gives (the diagnostics are pinned by the deck reader's
// table, the words by the locator's). Where a token holds several faults,
// the table pins which one wins.
#include "run/number_scan.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "run/deck_locator.hpp"
#include "run/scan_error.hpp"

namespace vaultmix {
namespace {

struct Case {
    std::string_view token;
    ScanError error;
    char character;  // the foreign character, for foreign_character
};

// The error of the scan, or of the conversion when the scan found none.
ScanError reason_of(std::string_view token, char& character) {
    const NumberScan scan = scan_number(token);
    character = scan.character;
    if (scan.error != ScanError::none) {
        return scan.error;
    }
    std::string buffer;
    return convert(scan, buffer).error;
}

TEST(NumberScan, MalformedTokensKeepTheirReason) {
    using E = ScanError;
    const Case cases[] = {
        {"1.5x", E::foreign_character, 'x'},
        {"abc", E::foreign_character, 'a'},
        {"1;5", E::foreign_character, ';'},
        {"3O.0", E::foreign_character, 'O'},
        {"1.25E6\r", E::foreign_character, '\r'},
        {"2*3", E::foreign_character, '*'},
        // A stray character outranks every other fault of the form.
        {"1.2.x", E::foreign_character, 'x'},
        {"1.2.3", E::second_point, 0},
        {"1.0E5.0", E::second_point, 0},
        {"1.2.3E5E2", E::second_point, 0},
        {"1E5E2", E::second_exponent_letter, 0},
        {"1E5d", E::second_exponent_letter, 0},
        {"+-5", E::two_signs, 0},
        {"1E+-5", E::two_signs, 0},
        {"1E5+-2", E::two_signs, 0},
        {"E5", E::letter_before_digit, 0},
        {"-E5", E::letter_before_digit, 0},
        {".E5", E::letter_before_digit, 0},
        {"e", E::letter_before_digit, 0},
        {".-5", E::no_mantissa_digit, 0},
        {".", E::no_digit, 0},
        {"-.", E::no_digit, 0},
        {"", E::no_digit, 0},
        {"+", E::sign_without_digits, 0},
        {"-", E::sign_without_digits, 0},
        {"1E5+", E::sign_without_digits, 0},
        {"1+2-", E::sign_without_digits, 0},
        {"1E+", E::exponent_without_digits, 0},
        {"5-", E::exponent_without_digits, 0},
        {"1E+.5", E::exponent_without_digits, 0},
        {"1+.5", E::exponent_without_digits, 0},
        {"1E5.0", E::text_after_exponent, 0},
        {"1E5+2", E::text_after_exponent, 0},
        {"1+2+3", E::text_after_exponent, 0},
        {"1+2.5", E::text_after_exponent, 0},
        {"1E.5", E::text_after_exponent, 0},
        {"1E400", E::out_of_range, 0},
        {"-1.8E308", E::out_of_range, 0},
        {"1E99999999999999999999", E::out_of_range, 0},
        // Numbers, the smallest ones included, have no fault.
        {"300", E::none, 0},
        {"2.5E", E::none, 0},
        {"-.5D-3", E::none, 0},
        {"1E-400", E::none, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.token));
        char character = 0;
        EXPECT_EQ(reason_of(c.token, character), c.error);
        if (c.error == ScanError::foreign_character) {
            EXPECT_EQ(character, c.character);
        }
    }
}

// A foreign character is named on the locator line, every byte value as a
// line may show it; its words are static, the same text at the same place
// on every call.
TEST(DeckLocator, ForeignCharacterWordsAreStaticAndShowControlBytesAsMarks) {
    const struct {
        char character;
        const char* words;
    } cases[] = {
        {'x', "holds the character 'x'"},
        {'\0', "holds the character '?'"},
        {'\x1f', "holds the character '?'"},
        {'\x7f', "holds the character '?'"},
        {'~', "holds the character '~'"},
        {'\xb0', "holds the character '\xb0'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        const char* first = deck_fault_words(DeckFaultReason::foreign_character, c.character);
        EXPECT_STREQ(first, c.words);
        EXPECT_EQ(deck_fault_words(DeckFaultReason::foreign_character, c.character), first);
        DeckFault fault;
        fault.value = "VPS";
        fault.text = std::string("1") + c.character;
        fault.reason = DeckFaultReason::foreign_character;
        fault.character = c.character;
        const std::string line = deck_locator_line("vaultmix.dat", fault, 4, false);
        EXPECT_NE(line.find(std::string("\" ") + c.words + " (VPS)\n"), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace vaultmix
