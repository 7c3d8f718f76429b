// How deck text splits into lines, written once for the deck channel (which
// reads the file in blocks) and for decks held in memory: a line ends at LF,
// a CR right before the LF is not part of it, the bytes after the last LF are
// a line of their own, and a line longer than DECK_LINE_LIMIT is kept to
// that length and marked as cut.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#ifndef VAULTMIX_DECK_LINE_LIMIT
#define VAULTMIX_DECK_LINE_LIMIT (1u << 20)
#endif

namespace vaultmix {

// The most of one deck line that is kept; the rest of a longer line is
// read past without being stored.
inline constexpr std::size_t DECK_LINE_LIMIT = VAULTMIX_DECK_LINE_LIMIT;

// One line taken from text that arrives in pieces.
class DeckLineSplitter {
public:
    // The line goes into `*line` (cleared first); nullptr passes over it.
    explicit DeckLineSplitter(std::string* line);

    // Takes the bytes of the piece up to and including the line's LF;
    // returns how many it took (all of them when the piece holds no LF).
    std::size_t take(const char* piece, std::size_t size);

    // Whether the line's LF has been taken.
    bool ended() const { return ended_; }

    // Ends the line, at its LF or at the end of the text. Returns whether
    // there was a line at all (an LF, or bytes before the end of the text);
    // `cut` tells whether it was longer than the limit.
    bool finish(bool& cut);

private:
    std::string* line_;
    std::size_t length_ = 0;  // bytes of the line so far, a CR before the LF included
    bool last_cr_ = false;
    bool ended_ = false;
};

// The next line of `text` from `pos`, which moves past it. Returns false
// at the end of the text.
bool next_deck_line(std::string_view text, std::size_t& pos, std::string& line, bool& cut);

}  // namespace vaultmix
