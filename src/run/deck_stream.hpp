// The deck's text as one bounded character stream: a file descriptor (or
// bytes in memory) read in fixed blocks, handed out a character at a time
// within the current line. A line ends at LF; a CR right before the LF is
// part of the line end, any other CR is text, and bytes after the last LF
// make a last line. Only the current block is held, so a line of any
// length costs the same memory as a short one.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#ifndef VAULTMIX_DECK_BLOCK
#define VAULTMIX_DECK_BLOCK 65536
#endif

namespace vaultmix {

// Bytes asked of the descriptor (or taken from memory) at a time.
inline constexpr std::size_t DECK_BLOCK = VAULTMIX_DECK_BLOCK;

class DeckStream {
public:
    // What fails the read when the descriptor cannot be read.
    class ReadFailure {
    public:
        [[noreturn]] virtual void read_failed(int os_error) = 0;

    protected:
        ~ReadFailure() = default;
    };

    // What peek() gives at the end of the current line.
    static constexpr int LINE_END = -1;

    // Reads `fd` (not owned, not closed) in blocks of `block` bytes; a read
    // that fails otherwise than by an interrupt calls on_failure.
    DeckStream(int fd, ReadFailure& on_failure, std::size_t block = DECK_BLOCK);
    // Hands out `bytes` (which must outlive the stream) in the same blocks.
    explicit DeckStream(std::string_view bytes, std::size_t block = DECK_BLOCK);

    // Passes over what is left of the current line and begins the next one.
    // Returns false when the deck has no further line.
    bool next_line();
    // The character at the reading position as an unsigned char, or
    // LINE_END at the current line's end (before any line: LINE_END too).
    int peek() {
        if (!in_line_) {
            return LINE_END;
        }
        if (pos_ == end_ && !fill(0)) {
            return LINE_END;
        }
        const char c = buffer_[pos_];
        if (c == '\n') {
            return LINE_END;
        }
        return c == '\r' ? after_cr() : static_cast<unsigned char>(c);
    }
    // Moves past the character that peek() gave; never past LINE_END.
    void advance() { ++pos_; }
    // Lines begun so far: the current one is line lines().
    long lines() const { return lines_; }

private:
    bool fill(std::size_t keep);
    int after_cr();

    int fd_ = -1;                 // -1: reading from memory_
    ReadFailure* on_failure_ = nullptr;
    std::string_view memory_;
    std::size_t block_;
    std::unique_ptr<char[]> buffer_;  // block_ bytes, and one more for a held CR
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool at_end_ = false;   // the source has nothing more
    bool in_line_ = false;  // a line has begun and its LF is not passed yet
    long lines_ = 0;
};

}  // namespace vaultmix
