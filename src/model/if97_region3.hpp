// IF97 region 3: water near and above the critical point, from 623.15 K to
// the boundary with region 2 and up to 100 MPa, by its Helmholtz free
// energy f(rho, T). SI units (kg/m3, K, Pa, J/kg, J/(kg K), m/s). No range
// check: outside the region the equation gives what it gives.
#pragma once

namespace vaultmix::if97 {

// The critical point of IF97.
inline constexpr double CRITICAL_TEMPERATURE = 647.096;  // K
inline constexpr double CRITICAL_DENSITY = 322.0;        // kg/m3
inline constexpr double CRITICAL_PRESSURE = 22.064e6;    // Pa

struct Region3 {
    double p;   // pressure, Pa
    double u;   // specific internal energy, J/kg
    double h;   // specific enthalpy, J/kg
    double s;   // specific entropy, J/(kg K)
    double cp;  // specific isobaric heat capacity, J/(kg K)
    double w;   // speed of sound, m/s
};

// Region 3 at density rho (kg/m3) and temperature T (K).
Region3 region3(double rho, double T);

}  // namespace vaultmix::if97
