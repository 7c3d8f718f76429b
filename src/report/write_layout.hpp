// write_layout turns one layout and its values into lines and hands each
// complete line, with CR LF, to the channel through the sink.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>

#include "report/layouts.hpp"
#include "report/line_sink.hpp"

namespace vaultmix {

// One field value: a 64-bit real for fixed-point and exponent fields, a
// 32-bit integer for integer fields.
struct FieldValue {
    constexpr FieldValue(double x) : real(x) {}
    constexpr FieldValue(std::int32_t i) : integer(i), is_integer(true) {}
    double real = 0.0;
    std::int32_t integer = 0;
    bool is_integer = false;
};

// The caller passes exactly one value per field, in field order.
void write_layout(LineSink& sink, int channel, const Layout& layout,
                  std::span<const FieldValue> values);

inline void write_layout(LineSink& sink, int channel, const Layout& layout,
                         std::initializer_list<FieldValue> values = {}) {
    if (sink.discards_all()) return;
    write_layout(sink, channel, layout, std::span<const FieldValue>(values.begin(), values.size()));
}

// Writes the layout's lines to the report channel, then the same lines to
// the console: report first, then console, each line edited once. A channel
// the sink does not want is left out.
void write_report_then_console(LineSink& sink, const Layout& layout,
                               std::span<const FieldValue> values);

inline void write_report_then_console(LineSink& sink, const Layout& layout,
                                      std::initializer_list<FieldValue> values = {}) {
    if (sink.discards_all()) return;
    write_report_then_console(sink, layout,
                              std::span<const FieldValue>(values.begin(), values.size()));
}

}  // namespace vaultmix
