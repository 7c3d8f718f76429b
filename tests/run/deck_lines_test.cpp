// Deck-line splitting: whole text in memory and the same text arriving in
// pieces of every size give the same lines, the same cut marks and the same
// end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/deck_lines.hpp"

namespace vaultmix {
namespace {

struct Line {
    std::string text;
    bool cut;
    bool operator==(const Line&) const = default;
};

std::vector<Line> whole(const std::string& text) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    std::string line;
    bool cut = false;
    while (next_deck_line(text, pos, line, cut)) {
        lines.push_back({line, cut});
    }
    return lines;
}

// As the channel reads it: pieces of `piece` bytes at most.
std::vector<Line> in_pieces(const std::string& text, std::size_t piece) {
    std::vector<Line> lines;
    std::size_t pos = 0, end = 0;
    for (;;) {
        std::string line;
        DeckLineSplitter split(&line);
        while (!split.ended() && (pos < end || (end = std::min(text.size(), end + piece)) > pos)) {
            pos += split.take(text.data() + pos, end - pos);
        }
        bool cut = false;
        if (!split.finish(cut)) {
            return lines;
        }
        lines.push_back({line, cut});
    }
}

TEST(DeckLines, SplitAtLineFeedsWholeOrInPieces) {
    const std::string long_line(DECK_LINE_LIMIT + 1, 'x');
    const std::string limit_line(DECK_LINE_LIMIT, 'y');
    const struct {
        std::string text;
        std::vector<Line> lines;
    } cases[] = {
        {"", {}},
        {"\n", {{"", false}}},
        {"a\nb", {{"a", false}, {"b", false}}},
        {"a\r\nb\r\n", {{"a", false}, {"b", false}}},
        {"a\r", {{"a\r", false}}},  // no line end: the CR stays
        {"x\r\r\n\r\n", {{"x\r", false}, {"", false}}},
        {long_line + "\nz", {{long_line.substr(0, DECK_LINE_LIMIT), true}, {"z", false}}},
        {limit_line + "\r\n", {{limit_line, false}}},
        {limit_line + "\r", {{limit_line, true}}},
    };
    for (const auto& c : cases) {
        const std::string shown = c.text.substr(0, 12);
        EXPECT_EQ(whole(c.text), c.lines) << shown;
        for (std::size_t piece : {1, 2, 3, 7, 4096}) {
            if (piece < 4 && c.text.size() > 100) {
                continue;  // a byte at a time over a megabyte adds nothing
            }
            EXPECT_EQ(in_pieces(c.text, piece), c.lines) << shown << " in pieces of " << piece;
        }
    }
}

}  // namespace
}  // namespace vaultmix
