// A layout's block of lines built from a plan made when the program
// compiles: every element's offset in the block, every line's end, all
// fixed. Building it is then stores of the texts and one edit per field at
// constant offsets, with nothing looked up at run time.
//
// It gives the bytes of the line building in write_layout.cpp exactly: the
// elements are placed in their order, a skip writes its blanks, and a line
// is columns 1 to its high-water mark followed by CR LF.
#pragma once

#include <cstddef>
#include <cstring>
#include <utility>

#include "report/edit.hpp"
#include "report/field_value.hpp"
#include "report/layouts.hpp"
#include "report/line_sink.hpp"

namespace vaultmix::layout_writer {

// Where a layout's elements and lines lie in its block.
template <std::size_t N>
struct BlockPlan {
    std::size_t at[N]{};     // an element's first byte; a line break's CR
    int field[N]{};          // an element's value number, -1 if it takes none
    std::size_t line_end[MAX_LAYOUT_LINES]{};  // past each line's LF
    int lines = 0;
    std::size_t room = 0;    // bytes the building touches
};

template <std::size_t N>
constexpr BlockPlan<N> plan_block(const Element (&elements)[N]) {
    BlockPlan<N> p;
    std::size_t start = 0;  // the current line's first byte
    std::size_t column = 0, high_water = 0;
    int field = 0;
    const auto touch = [&](std::size_t end) { p.room = end > p.room ? end : p.room; };
    const auto end_line = [&] {
        touch(start + high_water + 2);
        start += high_water + 2;
        p.line_end[p.lines++] = start;
        column = high_water = 0;
    };
    for (std::size_t i = 0; i < N; ++i) {
        const Element& e = elements[i];
        p.at[i] = start + column;
        p.field[i] = -1;
        switch (e.kind) {
        case ElementKind::text:
            column += e.text.size();
            high_water = column;
            break;
        case ElementKind::skip:
            column += static_cast<std::size_t>(e.width);
            break;
        case ElementKind::fixed:
        case ElementKind::exponent:
        case ElementKind::integer:
            p.field[i] = field++;
            column += static_cast<std::size_t>(e.width);
            high_water = column;
            break;
        case ElementKind::line_break:
            p.at[i] = start + high_water;
            end_line();
            continue;
        }
        touch(start + column);
    }
    end_line();
    return p;
}

template <const auto& Elements>
inline constexpr auto BLOCK_PLAN = plan_block(Elements);

// Places element `I` of `Elements` in `block`.
template <const auto& Elements, std::size_t I>
[[gnu::always_inline]] inline void place(char* block, const FieldValue* values) {
    constexpr const Element& e = Elements[I];
    constexpr auto& plan = BLOCK_PLAN<Elements>;
    char* const at = block + plan.at[I];
    if constexpr (e.kind == ElementKind::text) {
        std::memcpy(at, e.text.data(), e.text.size());
    } else if constexpr (e.kind == ElementKind::skip) {
        std::memset(at, ' ', static_cast<std::size_t>(e.width));
    } else if constexpr (e.kind == ElementKind::line_break) {
        std::memcpy(at, "\r\n", 2);
    } else if constexpr (e.kind == ElementKind::fixed) {
        edit_fixed(at, e.width, e.decimals, values[plan.field[I]].real);
    } else if constexpr (e.kind == ElementKind::exponent) {
        edit_exponent(at, e.width, e.decimals, values[plan.field[I]].real);
    } else {
        edit_integer(at, e.width, values[plan.field[I]].integer);
    }
}

// Builds the block of `Elements` with `values` (one per field, in order)
// and hands its lines to the report channel, then the same lines to the
// console.
template <const auto& Elements>
[[gnu::noinline]] void write_static_block_to_both(LineSink& sink, const FieldValue* values) {
    constexpr auto& plan = BLOCK_PLAN<Elements>;
    char block[plan.room];
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (place<Elements, I>(block, values), ...);
    }(std::make_index_sequence<std::size(Elements)>{});
    // The last line ends where the elements left it.
    std::memcpy(block + plan.line_end[plan.lines - 1] - 2, "\r\n", 2);
    for (const int channel : {REPORT_CHANNEL, CONSOLE_CHANNEL}) {
        std::size_t begin = 0;
        for (int k = 0; k < plan.lines; ++k) {
            sink.put_line(channel, block + begin, plan.line_end[k] - begin);
            begin = plan.line_end[k];
        }
    }
}

}  // namespace vaultmix::layout_writer
