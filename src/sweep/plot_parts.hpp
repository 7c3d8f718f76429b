// Pieces the study's pictures share: labels, the colour-blind-safe
// palette, axis ranges, the title and the marks of the cases without a
// final state. Internal to the plot_*.cpp files.
#pragma once

#include <cstdint>
#include <string>

#include "sweep/plot_script.hpp"

namespace vaultmix::sweep::plot_parts {

// "TCONT = 30 °C"
std::string with_unit(int variable, double value);
// "TCONT (°C)"
std::string axis_label(int variable);

// Colour k of n curves, sampled from viridis (dark to light, readable on
// white and in grey): "#rrggbb".
std::string curve_colour(std::uint64_t k, std::uint64_t n);
// The same scale as gnuplot's palette.
std::string viridis_palette();

// An axis's range around the values drawn: a twentieth of the span beyond
// each end, never below zero when every value is at or above zero.
struct Range {
    double low = 0.0, high = 1.0;
    // Where a mark on the x axis sits: just above the axis line.
    double axis_mark() const { return low + 0.03 * (high - low); }
};
Range padded(double min, double max, bool have);
std::string range_text(const Range& r);

// "TITLE = ...": the deck's title and the study's line, for `set title
// TITLE` or a multiplot's title.
std::string title_variable(const PlotFrame& f, const PlotTally& t);

// The x axis of the grid and solve pictures: label, logarithmic scale when
// every x is positive, the range ending at the data.
std::string x_axis(const PlotFrame& f, const PlotTally& t);

// The not converged and no root cases drawn on the x axis at height y, x
// from column `x_column` ("1", or "(column(6))"), with their legend entries
// when `titled`; each kind only when it occurs; every clause ends in ", ".
std::string axis_marks(const PlotTally& t, const std::string& x_column, double y, bool titled,
                       bool not_converged = true);

// The same cases' legend entries alone, for a panel's key.
std::string axis_mark_keys(const PlotTally& t, bool not_converged = true);

// A panel's plotting area as fractions of the screen: `left` to `right`,
// `low` to `high`.
std::string margins(double left, double right, double low, double high);

// Screen fractions of the panels: plotting area from LEFT to RIGHT, the
// key or colour box beyond RIGHT.
inline constexpr double LEFT = 0.10, RIGHT = 0.68, KEY_X = 0.70;
inline constexpr double TOP = 0.87, BOTTOM = 0.12;
// The top of a single panel under `set title` (a multiplot's title sits higher).
inline constexpr double SINGLE_TOP = 0.84;

}  // namespace vaultmix::sweep::plot_parts
