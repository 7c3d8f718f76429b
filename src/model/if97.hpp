// Water and steam by the IAPWS Industrial Formulation 1997 (IF97): the
// saturation line (region 4, both directions), the liquid (region 1) and the
// vapour (region 2), in SI units throughout (Pa, K, m3/kg, J/kg). No range
// checks: outside a region's range each function returns what its equation
// gives (not a number where a root's argument turns negative).
#pragma once

namespace vaultmix::if97 {

// Region 4: saturation pressure at T, K -> Pa, 273.16 K to 647.096 K.
double saturation_pressure(double T);

// Region 4 backward: saturation temperature at p, Pa -> K, 611.213 Pa to
// 22.064 MPa.
double saturation_temperature(double p);

struct State {
    double v;  // specific volume, m3/kg
    double u;  // specific internal energy, J/kg
};

// Region 1, liquid: Pa, K (273.15 K to 623.15 K, saturation up to 100 MPa).
State region1(double p, double T);

// Region 2, vapour: Pa, K (273.15 K to 623.15 K, up to the saturation
// pressure).
State region2(double p, double T);

// Both phases on the saturation line at T (K), each region evaluated once.
struct Saturation {
    double p;       // Pa
    State liquid;   // region 1 at (p, T)
    State vapour;   // region 2 at (p, T)
};
Saturation saturation(double T);

}  // namespace vaultmix::if97
