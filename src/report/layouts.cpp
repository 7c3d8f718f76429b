// Texts and fields of the eleven layouts. The texts are the program's own and
// are compared byte for byte by its users: keep every blank.
#include "report/layouts.hpp"

namespace vaultmix {
namespace {

// A text element keeps width and decimals at 0, so fits measures it by the byte count of its
// string.
constexpr Element txt(std::string_view s) { return {ElementKind::text, s}; }
// A break has neither text nor width; at each one, fits resets the column to 0 and counts one more
// line.
constexpr Element BR{ElementKind::line_break, {}};
// A skip moves the column one place without writing, but fits still counts that column toward the
// line's width.
constexpr Element SKIP1{ElementKind::skip, {}, 1};
// The names spell kind, width and decimals: E14_7 is an exponent field of 14 columns with 7
// decimals, and F10_3 is fixed-point, 10 wide, with 3.
constexpr Element E14_7{ElementKind::exponent, {}, 14, 7};
constexpr Element F10_2{ElementKind::fixed, {}, 10, 2};
constexpr Element F10_3{ElementKind::fixed, {}, 10, 3};
constexpr Element F14_2{ElementKind::fixed, {}, 14, 2};
// An integer field of five columns; its decimals stay 0.
constexpr Element I5{ElementKind::integer, {}, 5};

// Each line is label, field, unit, so the label's blanks and the 14 columns of the field set where
// the unit starts.
constexpr Element vapour_props[] = {
    txt(" Initial Vapour Pressure      = "), E14_7, txt(" Pa"), BR,
    txt(" Initial Vapour Density       = "), E14_7, txt(" kg/m3"), BR,
    txt(" Initial Vapour Sp. Int. En.. = "), E14_7, txt(" J/kg"), BR,
};

// A leading break ends the still-empty current line, so the block opens with a blank line.
constexpr Element vapour_inventory[] = {
    BR,
    txt(" Initial Vapour Mass      = "), E14_7, txt(" kg "), BR,
    txt(" Initial Vapour Energy    = "), E14_7, txt(" J "), BR,
};

constexpr Element air_constants[] = {
    BR,
    txt(" Air gas constant          = "), F10_3, txt(" J/(kg K) "), BR,
    txt(" Air Cv                    = "), F10_3, txt(" J/(kg K) "), BR,
};

constexpr Element air_state[] = {
    BR,
    txt(" Initial Air Pressure         = "), E14_7, txt(" Pa"), BR,
    txt(" Initial Air Density          = "), E14_7, txt(" kg/m3"), BR,
};

constexpr Element air_inventory[] = {
    BR,
    txt(" Initial Air Mass      = "), E14_7, txt(" kg "), BR,
    txt(" Initial Air Energy    = "), E14_7, txt(" J "), BR,
};

constexpr Element ps_inventory[] = {
    BR,
    txt(" Initial Liquid Mass in P.S.  = "), E14_7, txt(" kg "), BR,
    txt(" Initial Energy in P.S.       = "), E14_7, txt(" J "), BR,
};

constexpr Element totals[] = {
    BR,
    txt(" Final Air Mass in Containment    = "), E14_7, txt(" kg "), BR,
    txt(" Final Water Mass in Containment  = "), E14_7, txt(" kg "), BR,
    txt(" Final Energy in Containment      = "), E14_7, txt(" J "), BR,
};

// Two breaks on each side put blank lines around the message, giving fits five lines, within
// eight.
constexpr Element no_root[] = {
    BR, BR, txt(" The temperature range does not separate a root "), BR, BR,
};

// With no break this is one line of 1 + 8 + 5 + 5 + 10 + 8 + 14 = 51 columns.
constexpr Element iteration[] = {
    SKIP1, txt(" Iter = "), I5, txt(" T = "), F10_2, txt(" F(T) = "), E14_7,
};

// The escape ends its own literal so that the C is not read as another hex digit.
constexpr Element final_state[] = {
    BR,
    txt(" Final Temperature = "), F14_2, txt(" \xB0" "C"), BR,
    txt(" Final Pressure =    "), E14_7, txt(" Pa"), BR,
    txt(" Final Vapour P. =   "), E14_7, txt(" Pa"), BR,
    txt(" Final Air P.    =   "), E14_7, txt(" Pa"), BR,
};

constexpr Element range_warning[] = {
    BR, BR, txt(" Out of property validity range "), BR, BR,
};

// Whether the layout's lines fit the buffers of write_layout: no line
// reaches past MAX_LINE_COLUMNS (skips included), and there are at most
// MAX_LAYOUT_LINES lines.
constexpr bool fits(std::span<const Element> elements) {
    // lines starts at 1 because the text after the last break is a line too; vapour_props, with
    // three breaks, counts four.
    int column = 0, widest = 0, lines = 1;
    for (const Element& e : elements) {
        if (e.kind == ElementKind::line_break) {
            column = 0;
            ++lines;
        } else {
            // Fields and skips add their width, texts their size; the widest column so far is
            // kept.
            column += e.kind == ElementKind::text ? static_cast<int>(e.text.size()) : e.width;
            widest = column > widest ? column : widest;
        }
    }
    return widest <= MAX_LINE_COLUMNS && lines <= MAX_LAYOUT_LINES;
}

// A layout over either limit fails the build here.
static_assert(fits(vapour_props) && fits(vapour_inventory) && fits(air_constants) && fits(air_state) &&
              fits(air_inventory) && fits(ps_inventory) && fits(totals) && fits(no_root) &&
              fits(iteration) && fits(final_state) && fits(range_warning));

}  // namespace

// The span refers to the static array.
const Layout FMT_VAPOUR_PROPS{"FMT_VAPOUR_PROPS", vapour_props};
const Layout FMT_VAPOUR_INVENTORY{"FMT_VAPOUR_INVENTORY", vapour_inventory};
const Layout FMT_AIR_CONSTANTS{"FMT_AIR_CONSTANTS", air_constants};
const Layout FMT_AIR_STATE{"FMT_AIR_STATE", air_state};
const Layout FMT_AIR_INVENTORY{"FMT_AIR_INVENTORY", air_inventory};
const Layout FMT_PS_INVENTORY{"FMT_PS_INVENTORY", ps_inventory};
const Layout FMT_TOTALS{"FMT_TOTALS", totals};
const Layout FMT_NO_ROOT{"FMT_NO_ROOT", no_root};
const Layout FMT_ITERATION{"FMT_ITERATION", iteration};
const Layout FMT_FINAL_STATE{"FMT_FINAL_STATE", final_state};
const Layout FMT_RANGE_WARNING{"FMT_RANGE_WARNING", range_warning};

}  // namespace vaultmix
