// write_layout turns one layout and its values into lines and hands each
// complete line, with CR LF, to the channel through the sink.
//
// A call passes exactly one value per field, in field order, of the field's
// kind: a double for a fixed-point or exponent field, a std::int32_t for an
// integer field. Anything else does not compile: too few or too many
// values, a value of the other kind, or one that would have to be converted
// (a float, an int64, a literal 7 for a real field).
#pragma once

#include <array>
#include <concepts>
#include <cstdint>

#include "report/field_value.hpp"
#include "report/layouts.hpp"
#include "report/line_sink.hpp"
#include "report/static_block.hpp"

namespace vaultmix {

// A value for a field of kind `K`, taken from exactly that kind's type.
template <FieldKind K>
struct FieldArgument;

template <>
struct FieldArgument<FieldKind::real> {
    template <std::same_as<double> T>
    constexpr FieldArgument(T x) : value{x, 0} {}
    FieldValue value;
};

template <>
struct FieldArgument<FieldKind::integer> {
    template <std::same_as<std::int32_t> T>
    constexpr FieldArgument(T i) : value{0.0, i} {}
    FieldValue value;
};

// The values of a layout with fields of the kinds `Kinds`: built from a
// braced list of exactly one value of each kind, in order.
template <FieldKind... Kinds>
struct FieldValues {
    constexpr FieldValues(FieldArgument<Kinds>... v) : values{v.value...} {}
    std::array<FieldValue, sizeof...(Kinds)> values;
};

namespace layout_writer {

// The untyped writer behind the templates below: `values` holds one value
// per field of `layout`, which only the templates make sure of.
void write_layout(LineSink& sink, int channel, const Layout& layout, const FieldValue* values);

}  // namespace layout_writer

// Writes the layout's lines to `channel`, if the sink wants it.
template <FieldKind... Kinds>
inline void write_layout(LineSink& sink, int channel, const TypedLayout<Kinds...>& layout,
                         const FieldValues<Kinds...>& values = {}) {
    layout_writer::write_layout(sink, channel, layout.layout, values.values.data());
}

// Writes the layout's lines to the report channel, then the same lines to
// the console: report first, then console, each line edited once. A channel
// the sink does not want is left out. For both channels the block is built
// once from the layout's plan (static_block.hpp); for one, as write_layout
// builds it.
template <const auto& Elements, FieldKind... Kinds>
inline void write_report_then_console(LineSink& sink, const StaticLayout<Elements, Kinds...>& layout,
                                      const FieldValues<Kinds...>& values = {}) {
    const bool report = sink.wants(REPORT_CHANNEL);
    const bool console = sink.wants(CONSOLE_CHANNEL);
    if (!report || !console) {
        layout_writer::write_layout(sink, report ? REPORT_CHANNEL : CONSOLE_CHANNEL,
                                    Layout{layout.layout.name, Elements}, values.values.data());
        return;
    }
    layout_writer::write_static_block_to_both<Elements>(sink, values.values.data());
}

}  // namespace vaultmix
