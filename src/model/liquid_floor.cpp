// Each boundary is a monotonic curve in the energy: the 100 MPa isobar's
// energy grows with the temperature, the 350 degrees C isotherm's falls
// with the pressure. Both are solved by the Illinois form of regula falsi
// on a bracket that always holds the root, until u is met to 1e-12 of it.
#include "model/liquid_floor.hpp"

#include <cmath>
#include <limits>

#include "model/if97.hpp"
#include "model/liquid_floor_table.inc"

namespace vaultmix {
namespace {

constexpr double T_MIN = 273.16;  // K, the triple point
constexpr double T_MAX = 623.15;  // K, 350 degrees C
constexpr double P_MAX = 100e6;   // Pa

// The x in [a, b] where g(x) = 0, g(a) and g(b) of opposite signs (or one
// of them zero); g is met to `close` in magnitude.
template <class G>
double illinois(double a, double b, double ga, double gb, double close, G g) {
    for (int i = 0; i < 100 && std::fabs(ga) > close && std::fabs(gb) > close; ++i) {
        const double x = b - gb * (b - a) / (gb - ga);
        const double gx = g(x);
        if ((gx > 0.0) == (gb > 0.0)) {
            ga /= 2.0;  // the end kept twice in a row is halved
        } else {
            a = b;
            ga = gb;
        }
        b = x;
        gb = gx;
        if (std::fabs(b - a) <= 1e-15 * std::fabs(b)) break;
    }
    return std::fabs(ga) < std::fabs(gb) ? a : b;
}

}  // namespace

double liquid_volume_floor(double u) {
    if (!std::isfinite(u)) return std::numeric_limits<double>::quiet_NaN();
    const auto on_isobar = [&](double T) { return if97::region1(P_MAX, T).u - u; };
    const double close = 1e-12 * std::fmax(std::fabs(u), 1e3);
    const double low = on_isobar(T_MIN), high = on_isobar(T_MAX);
    if (low > 0.0) return std::numeric_limits<double>::quiet_NaN();
    if (high >= 0.0) {
        return if97::region1(P_MAX, illinois(T_MIN, T_MAX, low, high, close, on_isobar)).v;
    }
    // Hotter than the isobar reaches at 350 degrees C: down the isotherm
    // from 100 MPa to the saturation pressure.
    const double psat = if97::saturation_pressure(T_MAX);
    const auto on_isotherm = [&](double p) { return if97::region1(p, T_MAX).u - u; };
    const double at_psat = on_isotherm(psat);
    if (at_psat < 0.0) return std::numeric_limits<double>::quiet_NaN();
    return if97::region1(illinois(psat, P_MAX, at_psat, high, close, on_isotherm), T_MAX).v;
}

double liquid_volume_floor_bound(double u) {
    if (!(u >= FLOOR_U_FROM && u <= FLOOR_U_TO)) return std::numeric_limits<double>::infinity();
    const bool on_isobar = u <= FLOOR_U_CORNER;
    const double from = on_isobar ? FLOOR_U_FROM : FLOOR_U_CORNER;
    const double to = on_isobar ? FLOOR_U_CORNER : FLOOR_U_TO;
    const double* table = on_isobar ? FLOOR_ON_ISOBAR : FLOOR_ON_ISOTHERM;
    const double x = (u - from) * (FLOOR_KNOTS / (to - from));
    const int k = x >= FLOOR_KNOTS - 1 ? FLOOR_KNOTS - 1 : static_cast<int>(x);
    // The chord from knot k to k + 1; `along` kept within it against
    // rounding at the knots, where the chords meet.
    const double along = std::fmin(std::fmax(x - k, 0.0), 1.0);
    return table[k] + along * (table[k + 1] - table[k]);
}

}  // namespace vaultmix
