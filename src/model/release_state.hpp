// A released water's state from what an engineer states of it, by IF97:
// pressure and temperature, pressure and quality, temperature and quality.
// Compressed liquid (region 1 up to 350 degrees C, region 3 above), the
// saturation line (region 4 with regions 1 and 2 up to 350 degrees C,
// region 3 from there to the critical point), superheated steam (region 2
// up to 800 degrees C and the B23 line, region 3 above that line) and
// supercritical fluid, all up to 100 MPa. SI units, temperatures in
// degrees C.
#pragma once

#include "model/water_state.hpp"

namespace vaultmix {

struct ReleaseWater {
    WaterPhase phase = WaterPhase::none;  // none: no such state in the ranges
    double p = 0.0;        // Pa
    double T = 0.0;        // degrees C
    double quality = 0.0;  // 0 for liquid, 1 for steam and supercritical fluid
    double v = 0.0;        // m3/kg
    double u = 0.0;        // J/kg
    double h = 0.0;        // J/kg
};

// The highest pressure (Pa) and temperature (degrees C) a release may have.
inline constexpr double RELEASE_P_MAX = 100e6;
inline constexpr double RELEASE_T_MAX = 800.0;

// Water at pressure p and temperature T. A point on the saturation line
// (within 1e-9 of its pressure) is no state: its quality is not known.
ReleaseWater water_at_pressure_temperature(double p, double T);

// Saturated water at pressure p (611.213 Pa to the critical pressure) with
// vapour quality x (0 saturated liquid, 1 saturated steam).
ReleaseWater water_at_pressure_quality(double p, double x);

// Saturated water at temperature T (0.01 degrees C to the critical
// temperature) with vapour quality x.
ReleaseWater water_at_temperature_quality(double T, double x);

}  // namespace vaultmix
