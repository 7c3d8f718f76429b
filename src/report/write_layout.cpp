// Line building: a line buffer with a current column and a high-water mark.
// Texts and fields write at the column; a skip moves it over blank columns
// without raising the mark; the line is columns 1 to the high-water mark,
// nothing trimmed.
#include "report/write_layout.hpp"

#include <cstring>

#include "report/edit.hpp"
#include "report/short_copy.hpp"

namespace vaultmix {
namespace {

// Builds the layout's lines, each complete with CR LF, and hands each to
// `emit(bytes, size)` as it is finished.
template <class Emit>
void build_lines(const Layout& layout, const FieldValue* value, Emit&& emit) {
    char line[MAX_LINE_COLUMNS + 2];
    // Columns only move right within a line, so the high-water mark trails
    // the current column only after a skip, whose columns are made blank
    // at once: every column left of the current one is defined.
    int column = 0;      // zero-based current column
    int high_water = 0;  // columns written so far
    // Reserves `n` columns at the current column and returns where to write them.
    const auto reserve = [&](std::size_t n) {
        char* const at = line + column;
        column += static_cast<int>(n);
        high_water = column;
        return at;
    };
    const auto output = [&] {
        line[high_water] = '\r';
        line[high_water + 1] = '\n';
        emit(static_cast<const char*>(line), static_cast<std::size_t>(high_water + 2));
        column = 0;
        high_water = 0;
    };
    for (const Element& e : layout.elements) {
        const auto width = static_cast<std::size_t>(e.width);
        switch (e.kind) {
        case ElementKind::text:
            if (e.text.size() <= 64) {
                short_copy<64>(reserve(e.text.size()), e.text.data(), e.text.size());
            } else {
                std::memcpy(reserve(e.text.size()), e.text.data(), e.text.size());
            }
            break;
        case ElementKind::line_break:
            output();
            break;
        case ElementKind::skip:
            for (int end = column + e.width; column < end; ++column) {
                line[column] = ' ';
            }
            break;
        case ElementKind::fixed:
            edit_fixed(reserve(width), e.width, e.decimals, (value++)->real);
            break;
        case ElementKind::exponent:
            edit_exponent(reserve(width), e.width, e.decimals, (value++)->real);
            break;
        case ElementKind::integer:
            edit_integer(reserve(width), e.width, (value++)->integer);
            break;
        }
    }
    output();
}

}  // namespace

namespace layout_writer {

void write_layout(LineSink& sink, int channel, const Layout& layout, const FieldValue* values) {
    if (!sink.wants(channel)) {
        return;
    }
    build_lines(layout, values,
                [&](const char* bytes, std::size_t size) { sink.put_line(channel, bytes, size); });
}

}  // namespace layout_writer
}  // namespace vaultmix
