// Region 3 is a function of density and temperature: a state at a given
// pressure is found by stepping along the isotherm from the side of its
// phase (from dense liquid down, from thin steam up) to the first density
// past that pressure, then bisecting. Stepping from the phase's own side
// finds its branch, never the other one or the unstable loop between.
#include "model/release_state.hpp"

#include <cmath>

#include "model/if97.hpp"
#include "model/if97_region3.hpp"

namespace vaultmix {
namespace {

constexpr double KELVIN = 273.15;
constexpr double T_REGION1_MAX = 623.15;  // K
constexpr double T_MIN = 273.16;          // K
constexpr double P_MIN = 611.213;         // Pa, the lowest saturation pressure
constexpr double ON_THE_LINE = 1e-9;      // relative

double b23_pressure(double T) {
    return (0.34805185628969e3 + T * (-0.11671859879975e1 + T * 0.10192970039326e-2)) * 1e6;
}

ReleaseWater from_region(WaterPhase phase, double p, double T, double quality, if97::State s) {
    return {phase, p, T - KELVIN, quality, s.v, s.u, s.u + p * s.v};
}

// The density of region 3 at (p, T) on the branch reached from `from`
// (kg/m3) stepping by `factor`; 0 when no step reaches p.
double region3_density(double p, double T, double from, double factor) {
    const bool rising = factor > 1.0;  // from thin steam: the pressure rises with each step
    double a = from;
    if (rising ? if97::region3(a, T).p >= p : if97::region3(a, T).p <= p) return 0.0;
    for (int k = 0; k < 2000; ++k) {
        double b = a * factor;
        const double pb = if97::region3(b, T).p;
        if (rising ? pb >= p : pb <= p) {
            double lo = a;
            for (int i = 0; i < 200; ++i) {
                const double mid = lo + (b - lo) / 2;
                if (mid == lo || mid == b) break;
                const bool past = rising ? if97::region3(mid, T).p >= p : if97::region3(mid, T).p <= p;
                (past ? b : lo) = mid;
            }
            return b;
        }
        a = b;
    }
    return 0.0;
}

ReleaseWater from_region3(WaterPhase phase, double p, double T, double quality, double rho) {
    if (!(rho > 0.0)) return {};
    const if97::Region3 s = if97::region3(rho, T);
    return {phase, p, T - KELVIN, quality, 1.0 / rho, s.u, s.h};
}

constexpr double DENSE = 800.0;  // kg/m3: denser than region 3 holds up to 100 MPa
constexpr double THIN = 50.0;    // kg/m3: thinner than region 3 holds
constexpr double STEP_DOWN = 0.999;
constexpr double STEP_UP = 1.001;

// Saturated liquid and steam at T (K, below the critical temperature) and
// their pressure.
struct SaturatedPair {
    ReleaseWater liquid;
    ReleaseWater steam;
};
SaturatedPair saturated_at(double T) {
    const double p = if97::saturation_pressure(T);
    if (T <= T_REGION1_MAX) {
        return {from_region(WaterPhase::liquid, p, T, 0.0, if97::region1(p, T)),
                from_region(WaterPhase::vapour, p, T, 1.0, if97::region2(p, T))};
    }
    return {from_region3(WaterPhase::liquid, p, T, 0.0, region3_density(p, T, DENSE, STEP_DOWN)),
            from_region3(WaterPhase::vapour, p, T, 1.0, region3_density(p, T, THIN, STEP_UP))};
}

ReleaseWater mixed(const SaturatedPair& s, double x) {
    if (s.liquid.phase == WaterPhase::none || s.steam.phase == WaterPhase::none) return {};
    if (x == 0.0) return s.liquid;
    if (x == 1.0) return s.steam;
    const auto by_x = [x](double l, double g) { return l + x * (g - l); };
    return {WaterPhase::mixture, s.liquid.p, s.liquid.T, x, by_x(s.liquid.v, s.steam.v), by_x(s.liquid.u, s.steam.u),
            by_x(s.liquid.h, s.steam.h)};
}

}  // namespace

ReleaseWater water_at_pressure_temperature(double p, double T_C) {
    const double T = T_C + KELVIN;
    if (!(p > 0.0 && p <= RELEASE_P_MAX && T >= T_MIN - 0.01 && T_C <= RELEASE_T_MAX)) return {};
    if (T < if97::CRITICAL_TEMPERATURE) {
        const double psat = if97::saturation_pressure(T);
        if (std::fabs(p - psat) <= ON_THE_LINE * psat) return {};
        if (p > psat) {
            return T <= T_REGION1_MAX ? from_region(WaterPhase::liquid, p, T, 0.0, if97::region1(p, T))
                                      : from_region3(WaterPhase::liquid, p, T, 0.0,
                                                     region3_density(p, T, DENSE, STEP_DOWN));
        }
    }
    if (T <= T_REGION1_MAX || p <= b23_pressure(T)) {
        return from_region(WaterPhase::vapour, p, T, 1.0, if97::region2(p, T));
    }
    // Steam above the B23 line, or fluid beyond the critical temperature,
    // whose one branch is found from the dense side.
    const bool dense_side = T >= if97::CRITICAL_TEMPERATURE;
    return from_region3(WaterPhase::vapour, p, T, 1.0,
                        dense_side ? region3_density(p, T, DENSE, STEP_DOWN) : region3_density(p, T, THIN, STEP_UP));
}

ReleaseWater water_at_pressure_quality(double p, double x) {
    if (!(p >= P_MIN && p < if97::CRITICAL_PRESSURE && x >= 0.0 && x <= 1.0)) return {};
    return mixed(saturated_at(if97::saturation_temperature(p)), x);
}

ReleaseWater water_at_temperature_quality(double T_C, double x) {
    const double T = T_C + KELVIN;
    // In degrees C: 0.01 + 273.15 falls a rounding short of 273.16 K.
    if (!(T_C >= 0.01 && T < if97::CRITICAL_TEMPERATURE && x >= 0.0 && x <= 1.0)) return {};
    return mixed(saturated_at(std::fmax(T, T_MIN)), x);
}

}  // namespace vaultmix
