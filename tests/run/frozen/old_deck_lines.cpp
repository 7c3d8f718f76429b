// FROZEN COPY of the reader before the deck stream, kept only for the
// differential test while the stream replaces it.
#include "old_deck_lines.hpp"

#include <cstring>

namespace vaultmix::frozen {

DeckLineSplitter::DeckLineSplitter(std::string* line, bool carried_cr) : line_(line) {
    if (line_ != nullptr) {
        line_->clear();
        if (carried_cr) {
            line_->push_back('\r');
        }
    }
    if (carried_cr) {
        length_ = 1;
        last_cr_ = true;
    }
}

std::size_t DeckLineSplitter::take(const char* block, std::size_t size) {
    if (ended()) {
        return 0;
    }
    if (line_ != nullptr && length_ >= DECK_LINE_LIMIT) {
        return look_past_limit(block, size);
    }
    const void* lf = std::memchr(block, '\n', size);
    std::size_t take = lf == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(lf) - block);
    bool at_lf = lf != nullptr;
    if (line_ != nullptr && take > DECK_LINE_LIMIT - length_) {
        take = DECK_LINE_LIMIT - length_;
        at_lf = false;
    }
    if (take > 0) {
        last_cr_ = block[take - 1] == '\r';
        if (line_ != nullptr) {
            line_->append(block, take);
        }
        length_ += take;
    }
    if (at_lf) {
        ended_ = true;
        return take + 1;
    }
    if (line_ != nullptr && length_ >= DECK_LINE_LIMIT) {
        return take + look_past_limit(block + take, size - take);
    }
    return take;
}

// The piece is full: what follows tells whether the line ends right here
// (an LF, a CR LF or the end of the text) or goes on.
std::size_t DeckLineSplitter::look_past_limit(const char* block, std::size_t size) {
    std::size_t used = 0;
    while (used < size) {
        const char c = block[used];
        if (c == '\n') {
            ended_ = true;
            if (past_cr_) {
                past_cr_ = false;
                last_cr_ = false;  // that CR was the line end, not the last content byte
            }
            return used + 1;
        }
        if (c == '\r' && !past_cr_) {
            past_cr_ = true;
            ++used;
            continue;
        }
        cut_ = true;
        return used;
    }
    return used;
}

bool DeckLineSplitter::finish(bool& cut) {
    if (past_cr_) {
        cut_ = true;  // a CR at the end of the text is content
    }
    cut = cut_;
    if (line_ != nullptr && ended_ && last_cr_) {
        line_->pop_back();
    }
    return ended_ || length_ > 0 || past_cr_;
}

bool next_deck_line(std::string_view text, std::size_t& pos, std::string& line, bool& cut) {
    DeckLineSplitter split(&line);
    pos += split.take(text.data() + pos, text.size() - pos);
    const bool any = split.finish(cut);
    if (cut) {
        DeckLineSplitter rest(nullptr);
        pos += rest.take(text.data() + pos, text.size() - pos);
    }
    return any;
}

}  // namespace vaultmix::frozen
