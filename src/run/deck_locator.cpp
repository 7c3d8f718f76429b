#include "run/deck_locator.hpp"

#include <array>

#include "run/diagnostics.hpp"

namespace vaultmix {
namespace {

// The deck text as shown: shortened, control bytes as '?'.
std::string shown(const std::string& text) {
    std::string s = text.size() <= LOCATOR_TEXT_MAX ? text : text.substr(0, LOCATOR_TEXT_MAX - 3) + "...";
    show_control_bytes_as_marks(s);
    return s;
}

std::string expected(const DeckFault& fault) {
    return fault.value != nullptr ? fault.value : "a title line";
}

// "holds the character 'c'" for each of the 256 byte values, made once.
using CharacterPhrase = std::array<char, sizeof "holds the character 'c'">;

const char* character_phrase(char character) {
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
    return phrases[static_cast<unsigned char>(character)].data();
}

}  // namespace

const char* deck_fault_words(DeckFaultReason reason, char character) {
    using enum DeckFaultReason;
    switch (reason) {
    case deck_ended: return "";
    case ended_inside_string: return "inside a quoted string";
    case too_long: return "is too long to be read";
    case quoted_string: return "is a quoted string, not a number";
    case foreign_character: return character_phrase(character);
    case second_point: return "has a second decimal point";
    case second_exponent_letter: return "has a second exponent letter";
    case two_signs: return "has two signs in a row";
    case letter_before_digit: return "has an exponent letter before any digit";
    case no_mantissa_digit: return "has no digit before its exponent";
    case no_digit: return "has no digit";
    case sign_without_digits: return "has a sign without digits";
    case exponent_without_digits: return "has an exponent without digits";
    case text_after_exponent: return "has text after its exponent";
    case missing_repeat_count: return "has no repeat count before its asterisk";
    case repeat_count_not_whole: return "has a repeat count that is not a whole number";
    case out_of_range: return "is too large for a number";
    }
    return "";
}

std::string deck_locator_line(const char* file, const DeckFault& fault, long lines_read, bool created,
                              const char* program) {
    std::string line = std::string(program) + ": " + file;
    if (!fault.text.empty()) {
        line += " line " + std::to_string(lines_read) + ": \"" + shown(fault.text) + "\" " +
                deck_fault_words(fault.reason, fault.character) + " (" + expected(fault) + ")\n";
        return line;
    }
    if (lines_read == 0) {
        if (created) {
            return line +
                   " did not exist; this run created it empty. A deck holds a title line, "
                   "VCONT PCONT TCONT TREFK, a title line and VPS VSPPS UPS (see vaultmix --help)\n";
        }
        return line + " is empty, where a title line was expected\n";
    }
    line += " ends after line " + std::to_string(lines_read);
    if (fault.reason != DeckFaultReason::deck_ended) {
        line += std::string(" ") + deck_fault_words(fault.reason, fault.character);
    }
    return line + ", where " + expected(fault) + " was expected\n";
}

}  // namespace vaultmix
