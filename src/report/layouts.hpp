// The eleven fixed layouts of the report file and the console transcript,
// held as data: each is a list of elements (texts, line breaks, skips,
// number fields) that write_layout turns into lines.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace vaultmix {

enum class ElementKind : std::uint8_t {
    text,       // bytes written at the current column
    line_break, // the current line is output, a new one starts at column 1
    skip,       // the column moves right by `width`; nothing is written
    fixed,      // fixed-point field, `width` columns, `decimals` digits
    exponent,   // exponent field, `width` columns, `decimals` digits
    integer,    // integer field, `width` columns
};

struct Element {
    ElementKind kind;
    std::string_view text;
    int width = 0;
    int decimals = 0;
};

// No layout writes a line of more columns than this (checked when
// layouts.cpp compiles); write_layout's line buffer holds that many.
inline constexpr int MAX_LINE_COLUMNS = 254;

// No layout has more lines than this (checked the same way).
inline constexpr int MAX_LAYOUT_LINES = 8;

struct Layout {
    std::string_view name;
    std::span<const Element> elements;
};

extern const Layout FMT_VAPOUR_PROPS;
extern const Layout FMT_VAPOUR_INVENTORY;
extern const Layout FMT_AIR_CONSTANTS;
extern const Layout FMT_AIR_STATE;
extern const Layout FMT_AIR_INVENTORY;
extern const Layout FMT_PS_INVENTORY;
extern const Layout FMT_TOTALS;
extern const Layout FMT_NO_ROOT;
extern const Layout FMT_ITERATION;
extern const Layout FMT_FINAL_STATE;
extern const Layout FMT_RANGE_WARNING;

}  // namespace vaultmix
