// What the deck reader needs of its input: the deck's text as a stream,
// and a way to end the run with an input diagnostic. The run connects it to
// channel 5; the sweep to its deck file; tests and the fuzzers to bytes in
// memory.
#pragma once

#include <string>

#include "run/deck_stream.hpp"

namespace vaultmix {

// Input diagnostics of the deck reader.
inline constexpr int DIAG_END_OF_FILE = 24;   // deck ends where a line or value is needed
inline constexpr int DIAG_SYNTAX = 59;        // a value breaks the value syntax
inline constexpr int DIAG_CONVERSION = 64;    // a value cannot be converted

// Why the reader stopped at a fault. Only the locator line puts it in words.
enum class DeckFaultReason {
    deck_ended,               // the deck has no further line
    ended_inside_string,      // the deck ended inside a quoted string
    too_long,                 // a value longer than DECK_VALUE_LIMIT
    quoted_string,            // a quoted string where a number belongs
    foreign_character,        // a character no number holds (DeckFault::character)
    second_point,             // 1.2.3
    second_exponent_letter,   // 1E5E2
    two_signs,                // +-5, 1E+-5
    letter_before_digit,      // E5, -E5, .E5
    no_mantissa_digit,        // .-5
    no_digit,                 // ., -.
    sign_without_digits,      // +, 1E5+
    exponent_without_digits,  // 1E+, 5+
    text_after_exponent,      // 1E5.0, 1+2+3
    missing_repeat_count,     // *5
    repeat_count_not_whole,   // 2.5*1.0
    out_of_range,             // 1E400
};

// Where the reader found a fault, told to the input just before fail().
struct DeckFault {
    // The deck value being read (VCONT ... UPS, "a value" in an unnamed
    // group), or nullptr when a title line was expected.
    const char* value = nullptr;
    // The offending text as it stands on the latest line read (a quoted
    // string's only as far as a locator line shows it); empty when the
    // deck ended.
    std::string text;
    DeckFaultReason reason = DeckFaultReason::deck_ended;
    char character = '\0';  // the foreign character of foreign_character
};

class DeckInput {
public:
    // The deck's text, read on from where the last deck operation left it.
    virtual DeckStream& stream() = 0;
    // Ends the run with the given input diagnostic; never returns.
    [[noreturn]] virtual void fail(int diagnostic) = 0;
    // Told where the fault lies right before fail(); ignored unless the
    // input reports it.
    virtual void locate(const DeckFault& fault) { (void)fault; }

protected:
    ~DeckInput() = default;
};

}  // namespace vaultmix
