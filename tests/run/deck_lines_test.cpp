// Deck-line splitting: whole text in memory and the same text arriving in
// blocks of every size give the same lines, the same cut marks and the same
// end; the pieces of a cut line, joined, give the whole line.
#include <gtest/gtest.h>

#include <algorithm>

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

// Text handed out in blocks of at most `block` bytes, as the channel reads.
struct Blocks {
    const std::string& text;
    std::size_t block;
    std::size_t pos = 0, end = 0;

    // One piece taken as the channel takes it.
    bool piece(std::string* out, bool carried, bool& cut, bool& carry) {
        DeckLineSplitter split(out, carried);
        while (!split.ended() && (pos < end || (end = std::min(text.size(), end + block)) > pos)) {
            pos += split.take(text.data() + pos, end - pos);
        }
        const bool any = split.finish(cut);
        carry = split.carry();
        return any;
    }
};

// Each line's first piece, the rest of a cut line passed over; with
// `joined`, each line's pieces joined instead.
std::vector<Line> in_pieces(const std::string& text, std::size_t block, bool joined = false) {
    std::vector<Line> lines;
    Blocks blocks{text, block};
    for (;;) {
        std::string line;
        bool cut = false, carry = false;
        if (!blocks.piece(&line, false, cut, carry)) {
            return lines;
        }
        lines.push_back({line, cut});
        while (cut) {
            std::string more;
            blocks.piece(joined ? &more : nullptr, carry, cut, carry);
            lines.back().text += more;
        }
    }
}

// The whole lines of `text`, split the plain way.
std::vector<std::string> plain_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t lf = text.find('\n', from);
        const bool ended = lf != std::string::npos;
        std::string line = text.substr(from, ended ? lf - from : std::string::npos);
        if (ended && !line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
        from = ended ? lf + 1 : text.size();
    }
    return lines;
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
        // A CR at the limit: the line's end when an LF follows, else content.
        {limit_line.substr(1) + "\r\nz", {{limit_line.substr(1), false}, {"z", false}}},
        {limit_line + "\n", {{limit_line, false}}},
        {limit_line + "\rz\n", {{limit_line, true}}},
        {limit_line + "\r\rz\r\n", {{limit_line, true}}},
        {limit_line + "\r\r\n", {{limit_line, true}}},
        {limit_line + limit_line + "\r\n", {{limit_line, true}}},
        {limit_line + "x\r", {{limit_line, true}}},
    };
    for (const auto& c : cases) {
        const std::string shown = c.text.substr(0, 12);
        EXPECT_EQ(whole(c.text), c.lines) << shown;
        for (std::size_t piece : {1, 2, 3, 7, 4096}) {
            if (piece < 4 && c.text.size() > 100) {
                continue;  // a byte at a time over a megabyte adds nothing
            }
            EXPECT_EQ(in_pieces(c.text, piece), c.lines) << shown << " in blocks of " << piece;
            std::vector<std::string> joined;
            for (const Line& line : in_pieces(c.text, piece, true)) {
                joined.push_back(line.text);
            }
            EXPECT_EQ(joined, plain_lines(c.text)) << shown << " joined, in blocks of " << piece;
        }
    }
}

}  // namespace
}  // namespace vaultmix
