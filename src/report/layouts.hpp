// The eleven fixed layouts of the report file and the console transcript,
// held as data: each is a list of elements (texts, line breaks, skips,
// number fields) that write_layout turns into lines. The texts are the
// program's own and are compared byte for byte by its users: keep every
// blank.
//
// Each layout's type carries the number and kinds of its fields, read from
// its elements when this header compiles, so that write_layout can refuse a
// wrong value list at compile time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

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

// No layout writes a line of more columns than this (checked when this
// header compiles); write_layout's line buffer holds that many.
inline constexpr int MAX_LINE_COLUMNS = 254;

// No layout has more lines than this (checked the same way).
inline constexpr int MAX_LAYOUT_LINES = 8;

// A layout's name and elements, its fields' kinds left out.
struct Layout {
    std::string_view name;
    std::span<const Element> elements;
};

// The value a field takes: a 64-bit real (fixed-point and exponent fields)
// or a 32-bit integer (integer fields).
enum class FieldKind : std::uint8_t { real, integer };

// A layout whose fields are, in order, of the kinds `Kinds`.
template <FieldKind... Kinds>
struct TypedLayout {
    Layout layout;
};

namespace layout_elements {

// The number of fields among `elements`.
constexpr std::size_t field_count(std::span<const Element> elements) {
    std::size_t n = 0;
    for (const Element& e : elements) {
        n += e.kind == ElementKind::fixed || e.kind == ElementKind::exponent || e.kind == ElementKind::integer;
    }
    return n;
}

// The kind of field number `n` (from 0) among `elements`; n < field_count.
constexpr FieldKind field_kind(std::span<const Element> elements, std::size_t n) {
    for (const Element& e : elements) {
        if (e.kind == ElementKind::integer || e.kind == ElementKind::fixed || e.kind == ElementKind::exponent) {
            if (n-- == 0) return e.kind == ElementKind::integer ? FieldKind::integer : FieldKind::real;
        }
    }
    return FieldKind::real;  // not reached for n < field_count
}

// Whether the lines fit the buffers of write_layout: no line reaches past
// MAX_LINE_COLUMNS (skips included), and there are at most
// MAX_LAYOUT_LINES lines.
constexpr bool fits(std::span<const Element> elements) {
    int column = 0, widest = 0, lines = 1;
    for (const Element& e : elements) {
        if (e.kind == ElementKind::line_break) {
            column = 0;
            ++lines;
        } else {
            column += e.kind == ElementKind::text ? static_cast<int>(e.text.size()) : e.width;
            widest = column > widest ? column : widest;
        }
    }
    return widest <= MAX_LINE_COLUMNS && lines <= MAX_LAYOUT_LINES;
}

// Whether `Kinds` are the kinds of the fields of `elements`, in order.
template <FieldKind... Kinds>
constexpr bool typed_by(std::span<const Element> elements) {
    std::size_t n = 0;
    return field_count(elements) == sizeof...(Kinds) && ((field_kind(elements, n++) == Kinds) && ...);
}

}  // namespace layout_elements

// A typed layout whose elements, `Elements`, are known when the program
// compiles: a writer can then place every byte of its lines at an offset
// fixed in the code. make_layout makes them.
template <const auto& Elements, FieldKind... Kinds>
struct StaticLayout : TypedLayout<Kinds...> {
    static_assert(layout_elements::typed_by<Kinds...>(Elements), "the kinds are not those of the fields");
    static_assert(layout_elements::fits(Elements), "a line of the layout is too wide, or it has too many lines");
};

namespace layout_elements {

template <const auto& Elements, std::size_t... I>
auto typed(std::index_sequence<I...>) -> StaticLayout<Elements, field_kind(Elements, I)...>;

// The layout named `name` of `Elements`, typed by its fields; a layout that
// does not fit write_layout's buffers does not compile.
template <const auto& Elements>
consteval auto make_layout(std::string_view name) {
    using Typed = decltype(typed<Elements>(std::make_index_sequence<field_count(Elements)>{}));
    return Typed{{Layout{name, Elements}}};
}

constexpr Element txt(std::string_view s) { return {ElementKind::text, s}; }
inline constexpr Element BR{ElementKind::line_break, {}};
inline constexpr Element SKIP1{ElementKind::skip, {}, 1};
inline constexpr Element E14_7{ElementKind::exponent, {}, 14, 7};
inline constexpr Element F10_2{ElementKind::fixed, {}, 10, 2};
inline constexpr Element F10_3{ElementKind::fixed, {}, 10, 3};
inline constexpr Element F14_2{ElementKind::fixed, {}, 14, 2};
inline constexpr Element I5{ElementKind::integer, {}, 5};

inline constexpr Element vapour_props[] = {
    txt(" Initial Vapour Pressure      = "), E14_7, txt(" Pa"), BR,
    txt(" Initial Vapour Density       = "), E14_7, txt(" kg/m3"), BR,
    txt(" Initial Vapour Sp. Int. En.. = "), E14_7, txt(" J/kg"), BR,
};

inline constexpr Element vapour_inventory[] = {
    BR,
    txt(" Initial Vapour Mass      = "), E14_7, txt(" kg "), BR,
    txt(" Initial Vapour Energy    = "), E14_7, txt(" J "), BR,
};

inline constexpr Element air_constants[] = {
    BR,
    txt(" Air gas constant          = "), F10_3, txt(" J/(kg K) "), BR,
    txt(" Air Cv                    = "), F10_3, txt(" J/(kg K) "), BR,
};

inline constexpr Element air_state[] = {
    BR,
    txt(" Initial Air Pressure         = "), E14_7, txt(" Pa"), BR,
    txt(" Initial Air Density          = "), E14_7, txt(" kg/m3"), BR,
};

inline constexpr Element air_inventory[] = {
    BR,
    txt(" Initial Air Mass      = "), E14_7, txt(" kg "), BR,
    txt(" Initial Air Energy    = "), E14_7, txt(" J "), BR,
};

inline constexpr Element ps_inventory[] = {
    BR,
    txt(" Initial Liquid Mass in P.S.  = "), E14_7, txt(" kg "), BR,
    txt(" Initial Energy in P.S.       = "), E14_7, txt(" J "), BR,
};

inline constexpr Element totals[] = {
    BR,
    txt(" Final Air Mass in Containment    = "), E14_7, txt(" kg "), BR,
    txt(" Final Water Mass in Containment  = "), E14_7, txt(" kg "), BR,
    txt(" Final Energy in Containment      = "), E14_7, txt(" J "), BR,
};

inline constexpr Element no_root[] = {
    BR, BR, txt(" The temperature range does not separate a root "), BR, BR,
};

inline constexpr Element iteration[] = {
    SKIP1, txt(" Iter = "), I5, txt(" T = "), F10_2, txt(" F(T) = "), E14_7,
};

inline constexpr Element final_state[] = {
    BR,
    txt(" Final Temperature = "), F14_2, txt(" \xB0" "C"), BR,
    txt(" Final Pressure =    "), E14_7, txt(" Pa"), BR,
    txt(" Final Vapour P. =   "), E14_7, txt(" Pa"), BR,
    txt(" Final Air P.    =   "), E14_7, txt(" Pa"), BR,
};

inline constexpr Element range_warning[] = {
    BR, BR, txt(" Out of property validity range "), BR, BR,
};

}  // namespace layout_elements

inline constexpr auto FMT_VAPOUR_PROPS = layout_elements::make_layout<layout_elements::vapour_props>("FMT_VAPOUR_PROPS");
inline constexpr auto FMT_VAPOUR_INVENTORY =
    layout_elements::make_layout<layout_elements::vapour_inventory>("FMT_VAPOUR_INVENTORY");
inline constexpr auto FMT_AIR_CONSTANTS = layout_elements::make_layout<layout_elements::air_constants>("FMT_AIR_CONSTANTS");
inline constexpr auto FMT_AIR_STATE = layout_elements::make_layout<layout_elements::air_state>("FMT_AIR_STATE");
inline constexpr auto FMT_AIR_INVENTORY = layout_elements::make_layout<layout_elements::air_inventory>("FMT_AIR_INVENTORY");
inline constexpr auto FMT_PS_INVENTORY = layout_elements::make_layout<layout_elements::ps_inventory>("FMT_PS_INVENTORY");
inline constexpr auto FMT_TOTALS = layout_elements::make_layout<layout_elements::totals>("FMT_TOTALS");
inline constexpr auto FMT_NO_ROOT = layout_elements::make_layout<layout_elements::no_root>("FMT_NO_ROOT");
inline constexpr auto FMT_ITERATION = layout_elements::make_layout<layout_elements::iteration>("FMT_ITERATION");
inline constexpr auto FMT_FINAL_STATE = layout_elements::make_layout<layout_elements::final_state>("FMT_FINAL_STATE");
inline constexpr auto FMT_RANGE_WARNING = layout_elements::make_layout<layout_elements::range_warning>("FMT_RANGE_WARNING");

}  // namespace vaultmix
