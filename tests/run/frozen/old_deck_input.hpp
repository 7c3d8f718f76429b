// FROZEN COPY of the reader before the deck stream, kept only for the
// differential test while the stream replaces it.
// What the deck reader needs of its input: the next line of the deck, and a
// way to end the run with an input diagnostic. The run connects it to
// channel 5; tests and the fuzzer feed lines from memory.
#pragma once

#include <string>

namespace vaultmix::frozen {

// Input diagnostics of the deck reader.
inline constexpr int DIAG_END_OF_FILE = 24;   // deck ends where a line or value is needed
inline constexpr int DIAG_SYNTAX = 59;        // a value breaks the value syntax
inline constexpr int DIAG_CONVERSION = 64;    // a value cannot be converted

// Where the reader found a fault, told to the input just before fail().
struct DeckFault {
    // The deck value being read (VCONT ... UPS, "a value" in an unnamed
    // group), or nullptr when a title line was expected.
    const char* value = nullptr;
    // The offending text as it stands on the latest line read; empty when
    // the deck ended.
    std::string text;
    // What is wrong with the text ("is not a number"), or, when the deck
    // ended, where it ended ("inside a quoted string"); may be nullptr then.
    const char* problem = nullptr;
};

class DeckInput {
public:
    // Reads the next line into `line` without its line end (LF, or CR LF).
    // Returns false when the deck has no further line.
    virtual bool next_line(std::string& line) = 0;
    // Passes over the next line without keeping it. Returns false when the
    // deck has no further line.
    virtual bool skip_line() {
        std::string line;
        return next_line(line);
    }
    // Whether the line that next_line (or more_of_line) gave last is only a
    // piece: more of the same line follows.
    virtual bool line_cut() const { return false; }
    // After a cut: reads the next piece of the same line into `piece` (empty
    // when the line ended right where the last piece stopped) and returns
    // true. Returns false when the input keeps no more of the line: reading
    // that reaches the cut is then a syntax error.
    virtual bool more_of_line(std::string& piece) {
        (void)piece;
        return false;
    }
    // Ends the run with the given input diagnostic; never returns.
    [[noreturn]] virtual void fail(int diagnostic) = 0;
    // Told where the fault lies right before fail(); ignored unless the
    // input reports it.
    virtual void locate(const DeckFault& fault) { (void)fault; }

protected:
    ~DeckInput() = default;
};

}  // namespace vaultmix::frozen

namespace vaultmix::frozen {

void skip_line(DeckInput& deck);
void read_group(DeckInput& deck, double* const* variables, int n, const char* const* names = nullptr);

}  // namespace vaultmix::frozen
