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

// Where the reader found a fault, told to the input just before fail().
struct DeckFault {
    // The deck value being read (VCONT ... UPS, "a value" in an unnamed
    // group), or nullptr when a title line was expected.
    const char* value = nullptr;
    // The offending text as it stands on the latest line read (a quoted
    // string's only as far as a locator line shows it); empty when the
    // deck ended.
    std::string text;
    // What is wrong with the text ("is not a number"), or, when the deck
    // ended, where it ended ("inside a quoted string"); may be nullptr then.
    const char* problem = nullptr;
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
