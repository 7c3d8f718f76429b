// Saturated-water properties as degree-6 polynomials of the Celsius
// temperature, valid from 5 to 200 degrees C. Outside that range each call
// writes the range warning to the report file and then to the console, and
// still returns the polynomial's value.
#pragma once

#include "report/line_sink.hpp"

namespace vaultmix {

// Where VVSAT changes from one table to the other, degrees C.
inline constexpr double FITS_SWITCH = 100.0;

double PSAT(LineSink& out, double T);   // saturation pressure, Pa
double VLSAT(LineSink& out, double T);  // saturated liquid specific volume, m3/kg
double VVSAT(LineSink& out, double T);  // saturated vapour specific volume, m3/kg
double ULSAT(LineSink& out, double T);  // saturated liquid specific internal energy, J/kg
double UVSAT(LineSink& out, double T);  // saturated vapour specific internal energy, J/kg

}  // namespace vaultmix
