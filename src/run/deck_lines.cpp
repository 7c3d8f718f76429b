#include "run/deck_lines.hpp"

#include <cstring>

namespace vaultmix {

DeckLineSplitter::DeckLineSplitter(std::string* line) : line_(line) {
    if (line_ != nullptr) {
        line_->clear();
    }
}

std::size_t DeckLineSplitter::take(const char* piece, std::size_t size) {
    const void* lf = std::memchr(piece, '\n', size);
    const std::size_t take = lf == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(lf) - piece);
    if (take > 0) {
        last_cr_ = piece[take - 1] == '\r';
        // One byte past the limit is kept, to tell a cut line.
        if (line_ != nullptr && line_->size() < DECK_LINE_LIMIT + 1) {
            const std::size_t room = DECK_LINE_LIMIT + 1 - line_->size();
            line_->append(piece, take < room ? take : room);
        }
        length_ += take;
    }
    ended_ = lf != nullptr;
    return ended_ ? take + 1 : take;
}

bool DeckLineSplitter::finish(bool& cut) {
    cut = false;
    if (line_ != nullptr) {
        const std::size_t content = ended_ && last_cr_ ? length_ - 1 : length_;
        if (line_->size() > content) {
            line_->resize(content);
        }
        if (line_->size() > DECK_LINE_LIMIT) {
            line_->resize(DECK_LINE_LIMIT);
            cut = true;
        }
    }
    return ended_ || length_ > 0;
}

bool next_deck_line(std::string_view text, std::size_t& pos, std::string& line, bool& cut) {
    DeckLineSplitter split(&line);
    pos += split.take(text.data() + pos, text.size() - pos);
    return split.finish(cut);
}

}  // namespace vaultmix
