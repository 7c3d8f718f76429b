// The water that a specific volume and a specific internal energy describe
// together, by IF97: compressed or saturated liquid from the saturation
// pressure up to 100 MPa (region 1 from 0.01 to 350 degrees C, region 3
// from there to the critical temperature, 373.946 degrees C), a saturated
// liquid-vapour mixture from 0.01 to 350 degrees C (region 4 with regions 1
// and 2 on the saturation line), steam up to 800 degrees C and 100 MPa
// (region 2, and region 3 less dense than at the critical point), or none
// of these.
#pragma once

namespace vaultmix {

enum class WaterPhase {
    liquid,   // region 1 at p >= the saturation pressure, region 3 from 0.2 % below it
    mixture,  // on the saturation line, quality 0 to 1
    vapour,   // saturated or superheated steam, or a fluid beyond the critical temperature
    none,     // no liquid, mixture or steam in the ranges has this v and u
};

struct WaterState {
    WaterPhase phase = WaterPhase::none;
    double p = 0.0;        // Pa
    double T = 0.0;        // degrees C
    double quality = 0.0;  // vapour mass fraction: of a mixture; 0 for liquid, 1 for steam
    double psat = 0.0;     // saturation pressure at T, Pa; 0 from the critical temperature on
};

// The state with specific volume v (m3/kg) and specific internal energy u
// (J/kg); phase none when there is no such liquid, mixture or steam, or
// when v or u is not finite.
WaterState find_water_state(double v, double u);

}  // namespace vaultmix

namespace vaultmix {

// The temperature (degrees C, 0.01 to 350) at which saturated liquid has
// the specific internal energy u; not a number outside that range.
double saturated_liquid_T_of_u(double u);

}  // namespace vaultmix
