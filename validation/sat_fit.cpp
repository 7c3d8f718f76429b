// Writes src/model/if97_fast_table.inc, the polynomials behind
// if97::saturation_fast, from if97::saturation itself:
//
//   vaultmix_sat_fit > src/model/if97_fast_table.inc
//
// On each interval of the layout in model/if97_fast.hpp each of the five
// figures is fitted by least squares, in long double, at SAMPLES evenly
// spaced temperatures (the doubles nearest them), to a polynomial in the
// position u (-1 to +1) in Chebyshev form; that is then written out in
// powers of u, each coefficient rounded to the nearest double. Many more
// samples than coefficients average out the last-bit scatter of the
// double-precision figures. The fit is arithmetic alone (no library
// mathematics, which may round differently elsewhere), so that every build
// writes the same table. Each figure's largest residual goes to standard
// error. The test sat_fit_current fails when the file differs from what
// this prints.
//
// The library this links includes the table it writes: after a change of
// the layout, an empty initializer ("= {};") lets it build again.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "model/if97.hpp"
#include "model/if97_fast.hpp"

namespace {

using Real = long double;
using vaultmix::if97::SATURATION_FAST_DEGREE;
using vaultmix::if97::SATURATION_FAST_FROM;
using vaultmix::if97::SATURATION_FAST_INTERVALS;
using vaultmix::if97::SATURATION_FAST_TO;

constexpr int TERMS = SATURATION_FAST_DEGREE + 1;
static_assert(TERMS >= 2);
constexpr int FIGURES = 5;  // p, liquid v and u, vapour v and u
constexpr int SAMPLES = 256;
constexpr int REFINEMENTS = 2;

using Vector = Real[TERMS];
using Matrix = Real[TERMS][TERMS];

double figure(const vaultmix::if97::Saturation& s, int f) {
    const double all[FIGURES] = {s.p, s.liquid.v, s.liquid.u, s.vapour.v, s.vapour.u};
    return all[f];
}

// T_0(x) to T_DEGREE(x).
void chebyshev(Real x, Vector& t) {
    t[0] = 1;
    t[1] = x;
    for (int k = 2; k < TERMS; ++k) {
        t[k] = 2 * x * t[k - 1] - t[k - 2];
    }
}

// Solves G c = b by Gaussian elimination with partial pivoting (G and b
// are overwritten).
void solve(Matrix& G, Vector& b, Vector& c) {
    for (int col = 0; col < TERMS; ++col) {
        int pivot = col;
        for (int r = col + 1; r < TERMS; ++r) {
            if (std::fabs(G[r][col]) > std::fabs(G[pivot][col])) pivot = r;
        }
        for (int k = 0; k < TERMS; ++k) std::swap(G[col][k], G[pivot][k]);
        std::swap(b[col], b[pivot]);
        for (int r = col + 1; r < TERMS; ++r) {
            const Real m = G[r][col] / G[col][col];
            for (int k = col; k < TERMS; ++k) G[r][k] -= m * G[col][k];
            b[r] -= m * b[col];
        }
    }
    for (int r = TERMS - 1; r >= 0; --r) {
        Real sum = b[r];
        for (int k = r + 1; k < TERMS; ++k) sum -= G[r][k] * c[k];
        c[r] = sum / G[r][r];
    }
}

// One interval's samples: the Chebyshev values at each position, each
// figure's value.
struct Samples {
    Real t[SAMPLES][TERMS];
    Real f[FIGURES][SAMPLES];
};

void sample(int interval, Samples& s) {
    const Real span = static_cast<Real>(SATURATION_FAST_TO) - SATURATION_FAST_FROM;
    const Real low = SATURATION_FAST_FROM + span * interval / SATURATION_FAST_INTERVALS;
    const Real high = SATURATION_FAST_FROM + span * (interval + 1) / SATURATION_FAST_INTERVALS;
    const Real middle = (low + high) / 2, half = (high - low) / 2;
    for (int j = 0; j < SAMPLES; ++j) {
        const double T = static_cast<double>(low + (high - low) * j / (SAMPLES - 1));
        chebyshev((T - middle) / half, s.t[j]);
        const vaultmix::if97::Saturation state = vaultmix::if97::saturation(T);
        for (int f = 0; f < FIGURES; ++f) s.f[f][j] = figure(state, f);
    }
}

// What the Chebyshev coefficients c leave of figure f at sample j.
Real residual(const Samples& s, int f, int j, const Vector& c) {
    Real value = 0;
    for (int k = TERMS - 1; k >= 0; --k) value += c[k] * s.t[j][k];
    return s.f[f][j] - value;
}

// The least-squares Chebyshev coefficients of figure f: the normal
// equations, solved again for what the solution leaves.
void fit(const Samples& s, int f, Vector& c) {
    Matrix gram = {};
    for (int j = 0; j < SAMPLES; ++j) {
        for (int a = 0; a < TERMS; ++a) {
            for (int b = 0; b < TERMS; ++b) gram[a][b] += s.t[j][a] * s.t[j][b];
        }
    }
    for (int k = 0; k < TERMS; ++k) c[k] = 0;
    for (int pass = 0; pass <= REFINEMENTS; ++pass) {
        Vector rhs = {}, step;
        for (int j = 0; j < SAMPLES; ++j) {
            const Real r = residual(s, f, j, c);
            for (int k = 0; k < TERMS; ++k) rhs[k] += r * s.t[j][k];
        }
        Matrix g;
        for (int a = 0; a < TERMS; ++a) {
            for (int b = 0; b < TERMS; ++b) g[a][b] = gram[a][b];
        }
        solve(g, rhs, step);
        for (int k = 0; k < TERMS; ++k) c[k] += step[k];
    }
}

// Chebyshev form to powers of u: the sum of c[k] T_k(u), T_k by its
// recurrence on coefficient vectors.
void to_powers(const Vector& c, Vector& powers) {
    Vector older = {}, old = {}, current;
    older[0] = 1;
    old[1] = 1;
    for (int k = 0; k < TERMS; ++k) powers[k] = c[0] * older[k] + c[1] * old[k];
    for (int n = 2; n < TERMS; ++n) {
        for (int k = 0; k < TERMS; ++k) current[k] = (k > 0 ? 2 * old[k - 1] : 0) - older[k];
        for (int k = 0; k < TERMS; ++k) {
            powers[k] += c[n] * current[k];
            older[k] = old[k];
            old[k] = current[k];
        }
    }
}

std::string shortest(double v) {
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// One interval's rows: the coefficients of u^k for the five figures and a
// zero. Records each figure's largest residual at the samples, relative to
// the figure's largest magnitude on the interval (the liquid's energy
// passes through zero).
void interval(int i, Samples& s, double (&worst)[FIGURES]) {
    sample(i, s);
    double rows[TERMS][FIGURES];
    for (int f = 0; f < FIGURES; ++f) {
        Vector c, powers;
        fit(s, f, c);
        to_powers(c, powers);
        for (int k = 0; k < TERMS; ++k) rows[k][f] = static_cast<double>(powers[k]);
        Real largest = 0, scale = 0;
        for (int j = 0; j < SAMPLES; ++j) {
            largest = std::fmax(largest, std::fabs(residual(s, f, j, c)));
            scale = std::fmax(scale, std::fabs(s.f[f][j]));
        }
        worst[f] = std::fmax(worst[f], static_cast<double>(largest / scale));
    }
    const double span = SATURATION_FAST_TO - SATURATION_FAST_FROM;
    std::printf("    {  // %.4f K to %.4f K\n", SATURATION_FAST_FROM + span * i / SATURATION_FAST_INTERVALS,
                SATURATION_FAST_FROM + span * (i + 1) / SATURATION_FAST_INTERVALS);
    for (int k = 0; k < TERMS; ++k) {
        std::printf("        {");
        for (int f = 0; f < FIGURES; ++f) std::printf("%s, ", shortest(rows[k][f]).c_str());
        std::printf("0},\n");
    }
    std::printf("    },\n");
}

}  // namespace

int main() {
    std::printf(
        "// Generated by vaultmix_sat_fit (validation/sat_fit.cpp); do not edit.\n"
        "// For each of the %d intervals from %s K to %s K, the coefficients of\n"
        "// u^0 to u^%d (u from -1 to +1 across the interval) of p (Pa), liquid v\n"
        "// (m3/kg) and u (J/kg), vapour v and u, and a zero.\n"
        "alignas(16) constexpr double SATURATION_FAST_TABLE[INTERVALS][TERMS][LANES] = {\n",
        SATURATION_FAST_INTERVALS, shortest(SATURATION_FAST_FROM).c_str(),
        shortest(SATURATION_FAST_TO).c_str(), SATURATION_FAST_DEGREE);
    static Samples samples;
    double worst[FIGURES] = {};
    for (int i = 0; i < SATURATION_FAST_INTERVALS; ++i) interval(i, samples, worst);
    std::printf("};\n");
    std::fprintf(stderr, "largest residual (relative): p %.2g, liquid v %.2g u %.2g, vapour v %.2g u %.2g\n",
                 worst[0], worst[1], worst[2], worst[3], worst[4]);
    return 0;
}
