// IF97 regions 1, 2 and 4. The Gibbs free energies of regions 1 and 2 are
// sums of terms n * x^I * y^J. Only the two first derivatives are needed
// (gamma_pi gives the volume, gamma_tau with it the internal energy): pi
// gamma_pi is the sum of the products x^I * y^J weighted by n*I, divided by
// x, and tau gamma_tau the same products weighted by n*J, divided by y. One
// pass over the terms forms each product once and adds it to both sums; the
// exponents are constants of the code, so each power is a few
// multiplications of shared squares (no table, no pow()).
#include "model/if97.hpp"

#include <cmath>
#include <cstddef>
#include <iterator>
#include <utility>

namespace vaultmix::if97 {
namespace {

constexpr double R = 461.526;  // specific gas constant of water, J/(kg K)

struct Term {
    int I;
    int J;
    double n;
};

// Region 1: gamma = sum n (7.1 - pi)^I (tau - 1.222)^J, pi = p / 16.53 MPa,
// tau = 1386 K / T.
constexpr Term REGION1[] = {
    {0, -2, 0.14632971213167}, {0, -1, -0.84548187169114}, {0, 0, -0.37563603672040e1},
    {0, 1, 0.33855169168385e1}, {0, 2, -0.95791963387872}, {0, 3, 0.15772038513228},
    {0, 4, -0.16616417199501e-1}, {0, 5, 0.81214629983568e-3}, {1, -9, 0.28319080123804e-3},
    {1, -7, -0.60706301565874e-3}, {1, -1, -0.18990068218419e-1}, {1, 0, -0.32529748770505e-1},
    {1, 1, -0.21841717175414e-1}, {1, 3, -0.52838357969930e-4}, {2, -3, -0.47184321073267e-3},
    {2, 0, -0.30001780793026e-3}, {2, 1, 0.47661393906987e-4}, {2, 3, -0.44141845330846e-5},
    {2, 17, -0.72694996297594e-15}, {3, -4, -0.31679644845054e-4}, {3, 0, -0.28270797985312e-5},
    {3, 6, -0.85205128120103e-9}, {4, -5, -0.22425281908000e-5}, {4, -2, -0.65171222895601e-6},
    {4, 10, -0.14341729937924e-12}, {5, -8, -0.40516996860117e-6}, {8, -11, -0.12734301741641e-8},
    {8, -6, -0.17424871230634e-9}, {21, -29, -0.68762131295531e-18},
    {23, -31, 0.14478307828521e-19}, {29, -38, 0.26335781662795e-22},
    {30, -39, -0.11947622640071e-22}, {31, -40, 0.18228094581404e-23},
    {32, -41, -0.93537087292458e-25},
};

// Region 2, ideal-gas part: gamma0 = ln pi + sum n tau^J, pi = p / 1 MPa,
// tau = 540 K / T.
constexpr Term REGION2_IDEAL[] = {
    {0, 0, -0.96927686500217e1}, {0, 1, 0.10086655968018e2}, {0, -5, -0.56087911283020e-2},
    {0, -4, 0.71452738081455e-1}, {0, -3, -0.40710498223928}, {0, -2, 0.14240819171444e1},
    {0, -1, -0.43839511319450e1}, {0, 2, -0.28408632460772}, {0, 3, 0.21268463753307e-1},
};

// Region 2, residual part: gammar = sum n pi^I (tau - 0.5)^J.
constexpr Term REGION2[] = {
    {1, 0, -0.17731742473213e-2}, {1, 1, -0.17834862292358e-1}, {1, 2, -0.45996013696365e-1},
    {1, 3, -0.57581259083432e-1}, {1, 6, -0.50325278727930e-1}, {2, 1, -0.33032641670203e-4},
    {2, 2, -0.18948987516315e-3}, {2, 4, -0.39392777243355e-2}, {2, 7, -0.43797295650573e-1},
    {2, 36, -0.26674547914087e-4}, {3, 0, 0.20481737692309e-7}, {3, 1, 0.43870667284435e-6},
    {3, 3, -0.32277677238570e-4}, {3, 6, -0.15033924542148e-2}, {3, 35, -0.40668253562649e-1},
    {4, 1, -0.78847309559367e-9}, {4, 2, 0.12790717852285e-7}, {4, 3, 0.48225372718507e-6},
    {5, 7, 0.22922076337661e-5}, {6, 3, -0.16714766451061e-10}, {6, 16, -0.21171472321355e-2},
    {6, 35, -0.23895741934104e2}, {7, 0, -0.59059564324270e-17}, {7, 11, -0.12621808899101e-5},
    {7, 25, -0.38946842435739e-1}, {8, 8, 0.11256211360459e-10}, {8, 36, -0.82311340897998e1},
    {9, 13, 0.19809712802088e-7}, {10, 4, 0.10406965210174e-18}, {10, 10, -0.10234747095929e-12},
    {10, 14, -0.10018179379511e-8}, {16, 29, -0.80882908646985e-10}, {16, 50, 0.10693031879409},
    {18, 57, -0.33662250574171}, {20, 20, 0.89185845355421e-24}, {20, 35, 0.30629316876232e-12},
    {20, 48, -0.42002467698208e-5}, {21, 21, -0.59056029685639e-25}, {22, 53, 0.37826947613457e-5},
    {23, 39, -0.12768608934681e-14}, {24, 26, 0.73087610595061e-28}, {24, 40, 0.55414715350778e-16},
    {24, 58, -0.94369707241210e-6},
};

// Region 4: the saturation line's coefficients n1 to n10 (n[0] unused).
constexpr double N4[] = {
    0.0, 0.11670521452767e4, -0.72421316703206e6, -0.17073846940092e2, 0.12020824702470e5,
    -0.32325550322333e7, 0.14915108613530e2, -0.48232657361591e4, 0.40511340542057e6,
    -0.23855557567849, 0.65017534844798e3};

// x^K for a constant K as a product of the squares x, x^2, x^4, ... x^32
// (of 1/x for K < 0), one factor per set bit of |K|, the lowest first. All of
// it is inlined with constant exponents, so the compiler builds each square
// once, shares the products of the high bits between terms and drops what no
// term needs: a few multiplications a term and no table, loop or pow().
struct Squares {
    double up[6];    // x^(2^b)
    double down[6];  // x^-(2^b)
    [[gnu::always_inline]] explicit Squares(double x) {
        up[0] = x;
        down[0] = 1.0 / x;
        for (int b = 1; b < 6; ++b) {
            up[b] = up[b - 1] * up[b - 1];
            down[b] = down[b - 1] * down[b - 1];
        }
    }
};

// The product of the squares at the set bits of M from bit B up.
template <unsigned M, int B = 0>
[[gnu::always_inline]] inline double bits(const double (&square)[6]) {
    static_assert(M >> B != 0 && B < 6);
    if constexpr (M >> B == 1) {
        return square[B];
    } else if constexpr ((M >> B & 1) != 0) {
        return square[B] * bits<M, B + 1>(square);
    } else {
        return bits<M, B + 1>(square);
    }
}

// x^K, K of either sign.
template <int K>
[[gnu::always_inline]] inline double power(const Squares& x) {
    if constexpr (K == 0) {
        return 1.0;
    } else if constexpr (K > 0) {
        return bits<K>(x.up);
    } else {
        return bits<-K>(x.down);
    }
}

// The sums over x^I y^J weighted by n*I and by n*J.
struct Sums {
    double nI = 0.0;
    double nJ = 0.0;
};

// The two weighted sums side by side, so that one vector multiplication and
// one vector addition take a term into both (each lane rounds as the scalar
// operation would).
using Pair = double __attribute__((vector_size(16)));

template <Term t>
[[gnu::always_inline]] inline void add_term(const Squares& x, const Squares& y, Pair& sum) {
    sum += Pair{t.n * t.I, t.n * t.J} * (power<t.I>(x) * power<t.J>(y));
}

// Four partial sums, so that the additions do not wait on one another.
template <const auto& TERMS, std::size_t... k>
[[gnu::always_inline]] inline Sums sums(const Squares& x, const Squares& y, std::index_sequence<k...>) {
    Pair sum[4] = {};
    (add_term<TERMS[k]>(x, y, sum[k % 4]), ...);
    const Pair total = (sum[0] + sum[1]) + (sum[2] + sum[3]);
    return {total[0], total[1]};
}

template <const auto& TERMS>
[[gnu::always_inline]] inline Sums sums(double x, double y) {
    return sums<TERMS>(Squares(x), Squares(y), std::make_index_sequence<std::size(TERMS)>());
}

// From pi * gamma_pi and tau * gamma_tau to v and u.
State state_from(double p, double T, double pi_gamma_pi, double tau_gamma_tau) {
    const double RT = R * T;
    return {RT * pi_gamma_pi / p, RT * (tau_gamma_tau - pi_gamma_pi)};
}

}  // namespace

double saturation_pressure(double T) {
    const double theta = T + N4[9] / (T - N4[10]);
    const double theta2 = theta * theta;
    const double A = theta2 + N4[1] * theta + N4[2];
    const double B = N4[3] * theta2 + N4[4] * theta + N4[5];
    const double C = N4[6] * theta2 + N4[7] * theta + N4[8];
    const double root = 2.0 * C / (-B + std::sqrt(B * B - 4.0 * A * C));
    const double root2 = root * root;
    return root2 * root2 * 1e6;
}

double saturation_temperature(double p) {
    const double beta = std::sqrt(std::sqrt(p * 1e-6));
    const double beta2 = beta * beta;
    const double E = beta2 + N4[3] * beta + N4[6];
    const double F = N4[1] * beta2 + N4[4] * beta + N4[7];
    const double G = N4[2] * beta2 + N4[5] * beta + N4[8];
    const double D = 2.0 * G / (-F - std::sqrt(F * F - 4.0 * E * G));
    const double s = N4[10] + D;
    return (s - std::sqrt(s * s - 4.0 * (N4[9] + N4[10] * D))) / 2.0;
}

State region1(double p, double T) {
    const double pi = p / 16.53e6;
    const double tau = 1386.0 / T;
    const double x = 7.1 - pi;
    const double y = tau - 1.222;
    const Sums s = sums<REGION1>(x, y);
    // pi gamma_pi = -pi sum n I x^(I-1) y^J, tau gamma_tau = tau sum n J
    // x^I y^(J-1): the common sums over x^I y^J divided by x and by y.
    return state_from(p, T, -pi * s.nI / x, tau * s.nJ / y);
}

State region2(double p, double T) {
    const double pi = p / 1e6;
    const double tau = 540.0 / T;
    const double y = tau - 0.5;
    const double ideal = sums<REGION2_IDEAL>(tau, tau).nJ;
    const Sums s = sums<REGION2>(pi, y);
    // pi gamma_pi = 1 + sum n I pi^I y^J, tau gamma_tau = sum n J tau^J +
    // tau sum n J pi^I y^(J-1).
    return state_from(p, T, 1.0 + s.nI, ideal + tau * s.nJ / y);
}

Saturation saturation(double T) {
    const double p = saturation_pressure(T);
    return {p, region1(p, T), region2(p, T)};
}

}  // namespace vaultmix::if97
