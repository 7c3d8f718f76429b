// Saturated-water properties as degree-6 polynomials of the Celsius
// temperature, valid from 5 to 200 degrees C. Outside that range each call
// tells `watch` (when not null) and still returns the polynomial's value.
#pragma once

#include "model/observer.hpp"

namespace vaultmix {

// Where VVSAT changes from one table to the other, degrees C.
inline constexpr double FITS_SWITCH = 100.0;

double PSAT(RangeWatch* watch, double T);   // saturation pressure, Pa
double VLSAT(RangeWatch* watch, double T);  // saturated liquid specific volume, m3/kg
double VVSAT(RangeWatch* watch, double T);  // saturated vapour specific volume, m3/kg
double ULSAT(RangeWatch* watch, double T);  // saturated liquid specific internal energy, J/kg
double UVSAT(RangeWatch* watch, double T);  // saturated vapour specific internal energy, J/kg

}  // namespace vaultmix
