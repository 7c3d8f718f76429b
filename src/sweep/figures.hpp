// Figures as the summary shows them to a reader: a fixed number of
// significant digits or decimals, correctly rounded from the exact double
// (the CSV keeps the exact values).
#pragma once

#include <cstdint>
#include <string>

namespace vaultmix::sweep {

// x to `digits` significant digits, trailing zeros kept: 0.35012, 84.570,
// 101300; scientific (1.2346e-07) below 1e-4 and from 1e15 up.
std::string significant(double x, int digits);

// x with exactly `decimals` decimals: 45.10.
std::string decimals(double x, int decimals);

// A pressure in Pa shown in MPa with 5 significant digits: "0.35012 MPa".
std::string mpa(double pascal);

// An ordinal number: "1st", "2nd", "3rd", "11th", "464th".
std::string ordinal(std::uint64_t r);

// A temperature in degrees C with 2 decimals: "45.10 °C".
std::string celsius(double degrees);

// A deck value of `variable` (deck order) with its unit: TCONT as a
// temperature, the others with 5 significant digits: "84.570 m3".
std::string deck_figure(int variable, double x);

}  // namespace vaultmix::sweep
