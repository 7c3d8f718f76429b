// Line building: a line buffer with a current column and a high-water mark.
// Texts and fields write at the column; a skip only moves it; the line is
// columns 1 to the high-water mark, unwritten columns blank, nothing trimmed.
#include "report/write_layout.hpp"

#include <cassert>
#include <cstring>

#include "report/edit.hpp"

namespace vaultmix {
namespace {

// Longest line of any layout is 54 columns; the buffer leaves ample room.
constexpr int LINE_CAPACITY = 254;

struct LineBuffer {
    char bytes[LINE_CAPACITY + 2];
    int column = 0;      // zero-based current column
    int high_water = 0;  // columns written so far

    void start() {
        column = 0;
        high_water = 0;
    }
    // Reserves `n` columns at the current column, blank-filling any gap left
    // by a skip, and returns where to write them.
    char* reserve(int n) {
        assert(column + n <= LINE_CAPACITY);
        if (column > high_water) {
            std::memset(bytes + high_water, ' ', static_cast<std::size_t>(column - high_water));
        }
        char* at = bytes + column;
        column += n;
        if (column > high_water) {
            high_water = column;
        }
        return at;
    }
    void output(LineSink& sink, int channel) {
        bytes[high_water] = '\r';
        bytes[high_water + 1] = '\n';
        sink.put_line(channel, bytes, static_cast<std::size_t>(high_water + 2));
        start();
    }
};

}  // namespace

void write_layout(LineSink& sink, int channel, const Layout& layout,
                  std::span<const FieldValue> values) {
    if (!sink.wants(channel)) {
        return;
    }
    LineBuffer line;
    std::size_t next = 0;
    // Every exponent field of the layouts follows a scale of 1 (one digit
    // before the point) and no fixed-point field follows a scale, so the
    // scale never changes an edited value; it is tracked to check that.
    int scale = 0;
    for (const Element& e : layout.elements) {
        switch (e.kind) {
        case ElementKind::text:
            std::memcpy(line.reserve(static_cast<int>(e.text.size())), e.text.data(), e.text.size());
            break;
        case ElementKind::line_break:
            line.output(sink, channel);
            break;
        case ElementKind::skip:
            line.column += e.width;
            break;
        case ElementKind::scale:
            scale = e.width;
            break;
        case ElementKind::fixed:
            assert(scale == 0 && next < values.size() && !values[next].is_integer);
            edit_fixed(line.reserve(e.width), e.width, e.decimals, values[next++].real);
            break;
        case ElementKind::exponent:
            assert(scale == 1 && next < values.size() && !values[next].is_integer);
            edit_exponent(line.reserve(e.width), e.width, e.decimals, values[next++].real);
            break;
        case ElementKind::integer:
            assert(next < values.size() && values[next].is_integer);
            edit_integer(line.reserve(e.width), e.width, values[next++].integer);
            break;
        }
    }
    assert(next == values.size());
    (void)scale;
    line.output(sink, channel);
}

}  // namespace vaultmix
