// IF97 region 3. The dimensionless free energy is
//   phi = f / (R T) = n1 ln(delta) + sum n delta^I tau^J,
// delta = rho / 322 kg/m3, tau = 647.096 K / T. Every property needs phi
// and its derivatives only in the scaled forms delta phi_delta, delta^2
// phi_deltadelta, tau phi_tau, tau^2 phi_tautau and delta tau
// phi_deltatau: each is the sum of the same products n delta^I tau^J,
// weighted by I, I(I-1), J, J(J-1) and I*J, plus the logarithm's share.
// One pass over the terms forms each product once and adds it to all six
// sums; no derivative divides by delta or tau.
#include "model/if97_region3.hpp"

#include <cmath>

namespace vaultmix::if97 {
namespace {

constexpr double R = 461.526;  // specific gas constant of water, J/(kg K)

// The coefficient of ln(delta).
constexpr double N1 = 0.10658070028513e1;

struct Term {
    int I;
    int J;
    double n;
};

// n2 to n40 with their exponents.
constexpr Term REGION3[] = {
    {0, 0, -0.15732845290239e2}, {0, 1, 0.20944396974307e2}, {0, 2, -0.76867707878716e1},
    {0, 7, 0.26185947787954e1}, {0, 10, -0.28080781148620e1}, {0, 12, 0.12053369696517e1},
    {0, 23, -0.84566812812502e-2}, {1, 2, -0.12654315477714e1}, {1, 6, -0.11524407806681e1},
    {1, 15, 0.88521043984318}, {1, 17, -0.64207765181607}, {2, 0, 0.38493460186671},
    {2, 2, -0.85214708824206}, {2, 6, 0.48972281541877e1}, {2, 7, -0.30502617256965e1},
    {2, 22, 0.39420536879154e-1}, {2, 26, 0.12558408424308}, {3, 0, -0.27999329698710},
    {3, 2, 0.13899799569460e1}, {3, 4, -0.20189915023570e1}, {3, 16, -0.82147637173963e-2},
    {3, 26, -0.47596035734923}, {4, 0, 0.43984074473500e-1}, {4, 2, -0.44476435428739},
    {4, 4, 0.90572070719733}, {4, 26, 0.70522450087967}, {5, 1, 0.10770512626332},
    {5, 3, -0.32913623258954}, {5, 26, -0.50871062041158}, {6, 0, -0.22175400873096e-1},
    {6, 2, 0.94260751665092e-1}, {6, 26, 0.16436278447961}, {7, 2, -0.13503372241348e-1},
    {8, 26, -0.14834345352472e-1}, {9, 2, 0.57922953628084e-3}, {9, 26, 0.32308904703711e-2},
    {10, 0, 0.80964802996215e-4}, {10, 1, -0.16557679795037e-3}, {11, 26, -0.44923899061815e-4},
};

constexpr int MAX_I = 11;
constexpr int MAX_J = 26;

// phi and its scaled derivatives (see above).
struct Derivatives {
    double phi = 0.0;
    double d = 0.0;   // delta phi_delta
    double dd = 0.0;  // delta^2 phi_deltadelta
    double t = 0.0;   // tau phi_tau
    double tt = 0.0;  // tau^2 phi_tautau
    double dt = 0.0;  // delta tau phi_deltatau
};

Derivatives derivatives(double delta, double tau) {
    double delta_to[MAX_I + 1];
    double tau_to[MAX_J + 1];
    delta_to[0] = 1.0;
    tau_to[0] = 1.0;
    for (int k = 1; k <= MAX_I; ++k) delta_to[k] = delta_to[k - 1] * delta;
    for (int k = 1; k <= MAX_J; ++k) tau_to[k] = tau_to[k - 1] * tau;
    Derivatives f;
    for (const Term& term : REGION3) {
        const double x = term.n * delta_to[term.I] * tau_to[term.J];
        f.phi += x;
        f.d += term.I * x;
        f.dd += term.I * (term.I - 1) * x;
        f.t += term.J * x;
        f.tt += term.J * (term.J - 1) * x;
        f.dt += term.I * term.J * x;
    }
    // n1 ln(delta): delta d/d(delta) gives n1, delta^2 d2/d(delta)2 gives -n1.
    f.phi += N1 * std::log(delta);
    f.d += N1;
    f.dd -= N1;
    return f;
}

}  // namespace

Region3 region3(double rho, double T) {
    const Derivatives f = derivatives(rho / CRITICAL_DENSITY, CRITICAL_TEMPERATURE / T);
    const double RT = R * T;
    // 2 delta phi_delta + delta^2 phi_deltadelta is (dp/drho)_T / (R T), and
    // delta phi_delta - delta tau phi_deltatau is (dp/dT)_rho / (rho R).
    const double stiffness = 2.0 * f.d + f.dd;
    const double heating = f.d - f.dt;
    Region3 r;
    r.p = rho * RT * f.d;
    r.u = RT * f.t;
    r.h = RT * (f.t + f.d);
    r.s = R * (f.t - f.phi);
    r.cp = R * (heating * heating / stiffness - f.tt);
    r.w = std::sqrt(RT * (stiffness - heating * heating / f.tt));
    return r;
}

}  // namespace vaultmix::if97
