// FROZEN COPY of the reader before the deck stream, kept only for the
// differential test while the stream replaces it.
// How deck text splits into lines, written once for the deck channel (which
// reads the file in blocks) and for decks held in memory: a line ends at LF,
// a CR right before the LF is not part of it, and the bytes after the last
// LF are a line of their own. A line is taken in pieces of at most
// DECK_LINE_LIMIT bytes: a piece that stops at the limit with more of the
// line after it is marked as cut, and the next piece of the same line
// follows on request.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#ifndef VAULTMIX_OLD_DECK_LINE_LIMIT
#define VAULTMIX_OLD_DECK_LINE_LIMIT (1u << 20)
#endif

namespace vaultmix::frozen {

// The most of one deck line that is held at a time.
inline constexpr std::size_t DECK_LINE_LIMIT = VAULTMIX_OLD_DECK_LINE_LIMIT;
static_assert(DECK_LINE_LIMIT >= 2, "a piece must hold more than a held-back CR");

// One piece of a line taken from text that arrives in blocks.
class DeckLineSplitter {
public:
    // The piece goes into `*line` (cleared first) and stops at the limit;
    // nullptr passes over the rest of the line, however long. `carried_cr`
    // starts the piece with the CR that the previous piece of the same line
    // took past the limit (carry()).
    explicit DeckLineSplitter(std::string* line, bool carried_cr = false);

    // Takes bytes of the block up to and including the line's LF, or up to
    // where the piece stops; returns how many it took.
    std::size_t take(const char* block, std::size_t size);

    // Whether the piece is complete: the line's LF has been taken, or the
    // piece is full and more of the line follows.
    bool ended() const { return ended_ || cut_; }

    // Ends the piece, at its LF, at the limit or at the end of the text.
    // Returns whether there was anything at all (an LF, or bytes before the
    // end of the text); `cut` tells that more of the line follows.
    bool finish(bool& cut);

    // After a cut: whether the next piece starts with a CR taken here.
    bool carry() const { return cut_ && past_cr_; }

private:
    std::size_t look_past_limit(const char* block, std::size_t size);

    std::string* line_;
    std::size_t length_ = 0;  // content bytes taken, a CR before the LF included
    bool last_cr_ = false;    // the last content byte taken is a CR
    bool past_cr_ = false;    // a CR taken just past the limit, not yet placed
    bool ended_ = false;      // the LF has been taken
    bool cut_ = false;        // the piece is full and the line goes on
};

// The next line of `text` from `pos`, which moves past the whole line; only
// its first piece is kept. Returns false at the end of the text.
bool next_deck_line(std::string_view text, std::size_t& pos, std::string& line, bool& cut);

}  // namespace vaultmix::frozen
