// Coefficient tables and Horner evaluation of the saturation correlations.
// c[0] multiplies T^6, c[6] is the constant term. The ULSAT table holds
// single-precision values widened exactly to double: those are the values
// the fit uses, and the short decimals would give different results.
#include "model/correlations.hpp"


namespace vaultmix {
namespace {

using Coefficients = double[7];

constexpr Coefficients PSAT_C = {
    -6.12335e-09, 4.70372e-06, 4.41367e-05, 0.0396479, 1.09506, 47.897, 600.109};
constexpr Coefficients VLSAT_C = {
    1.22545e-18, -8.43907e-16, 2.65284e-13, -4.54617e-11, 7.41429e-09, -4.63022e-08, 0.00100016};
constexpr Coefficients VVSAT_LOW_C = {  // T < 100
    4.44428e-10, -2.24966e-07, 4.67443e-05, -0.00515763, 0.325689, -11.6109, 194.44};
constexpr Coefficients VVSAT_HIGH_C = {  // T >= 100, and NaN
    3.30034e-12, -3.16326e-09, 1.26899e-06, -0.000274159, 0.0339127, -2.30607, 68.745};
constexpr Coefficients ULSAT_C = {
    -1.2316400122003301e-09, 7.720619805695605e-07, -0.00017486400611232966,
    0.020869100466370583, -1.1543099880218506, 4206.85009765625, 40.54560089111328};
constexpr Coefficients UVSAT_C = {
    -1.39126e-10, 9.35497e-08, -3.14164e-05, -0.00288782, -0.11521, 1380.53, 2375210.0};

constexpr double T_LOW = 5.0;
constexpr double T_HIGH = 200.0;
constexpr double VVSAT_SWITCH = FITS_SWITCH;

// The range event, then the polynomial: p := c1; p := p * T + c(k) for
// k = 2..7, product first. Both range comparisons are strict; NaN fails
// both and is no event. Always inlined: in a traceback its statements show
// as those of the correlation that called it.
[[gnu::always_inline]] inline double correlation(RangeWatch* watch, const Coefficients& c, double T) {
    if ((T > T_HIGH || T < T_LOW) && watch != nullptr) {
        watch->property_out_of_range(T);
    }
    double p = c[0];
    for (int k = 1; k < 7; ++k) {
        p = p * T + c[k];
    }
    return p;
}

}  // namespace

double PSAT(RangeWatch* watch, double T) { return correlation(watch, PSAT_C, T); }

double VLSAT(RangeWatch* watch, double T) { return correlation(watch, VLSAT_C, T); }

double VVSAT(RangeWatch* watch, double T) {
    return correlation(watch, T < VVSAT_SWITCH ? VVSAT_LOW_C : VVSAT_HIGH_C, T);
}

double ULSAT(RangeWatch* watch, double T) { return correlation(watch, ULSAT_C, T); }

double UVSAT(RangeWatch* watch, double T) { return correlation(watch, UVSAT_C, T); }

}  // namespace vaultmix
