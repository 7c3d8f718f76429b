// IF97 regions 1, 2 and 4. The Gibbs free energies of regions 1 and 2 are
// sums of terms n * x^I * y^J. Only the two first derivatives are needed
// (gamma_pi gives the volume, gamma_tau with it the internal energy), and
// both are sums over the same products x^(I-1) * y^(J-1), weighted by n*I
// and n*J: one pass over the terms gives both, from tables of the powers of
// x and y built once per call, each power the product of two lower ones (a
// short chain of dependent multiplications and no pow()).
#include "model/if97.hpp"

#include <array>
#include <cmath>
#include <cstddef>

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

// A term's powers less one and its two weights.
struct Weighted {
    int I1;     // I - 1
    int J1;     // J - 1
    double nI;  // n * I
    double nJ;  // n * J
};

template <std::size_t N>
constexpr std::array<Weighted, N> weighted(const Term (&terms)[N]) {
    std::array<Weighted, N> w{};
    for (std::size_t k = 0; k < N; ++k) {
        w[k] = {terms[k].I - 1, terms[k].J - 1, terms[k].n * terms[k].I, terms[k].n * terms[k].J};
    }
    return w;
}

constexpr auto REGION1_W = weighted(REGION1);
constexpr auto REGION2_W = weighted(REGION2);

// x^k for k = LOW .. HIGH, at index k - LOW: x^k = x^(k/2) * x^(k - k/2).
template <int LOW, int HIGH>
struct Powers {
    double at[HIGH - LOW + 1];
    explicit Powers(double x) {
        at[-LOW] = 1.0;
        at[1 - LOW] = x;
        for (int k = 2; k <= HIGH; ++k) {
            at[k - LOW] = at[k / 2 - LOW] * at[k - k / 2 - LOW];
        }
        at[-1 - LOW] = 1.0 / x;
        for (int k = -2; k >= LOW; --k) {
            at[k - LOW] = at[k / 2 - LOW] * at[k - k / 2 - LOW];
        }
    }
    double operator[](int k) const { return at[k - LOW]; }
};

// The sums over x^(I-1) y^(J-1) weighted by n*I and by n*J.
struct Sums {
    double nI = 0.0;
    double nJ = 0.0;
};

// Four partial sums of each, so that the additions do not wait on one
// another.
template <std::size_t N, class X, class Y>
Sums sums(const std::array<Weighted, N>& terms, const X& x, const Y& y) {
    double nI[4] = {}, nJ[4] = {};
    for (std::size_t k = 0; k < N; ++k) {
        const Weighted& t = terms[k];
        const double product = x[t.I1] * y[t.J1];
        nI[k % 4] += t.nI * product;
        nJ[k % 4] += t.nJ * product;
    }
    return {(nI[0] + nI[1]) + (nI[2] + nI[3]), (nJ[0] + nJ[1]) + (nJ[2] + nJ[3])};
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
    const Sums s = sums(REGION1_W, Powers<-1, 31>(x), Powers<-42, 16>(y));
    // gamma_pi = -y * sum n I x^(I-1) y^(J-1), gamma_tau = x * sum n J ...
    return state_from(p, T, pi * -(y * s.nI), tau * (x * s.nJ));
}

State region2(double p, double T) {
    const double pi = p / 1e6;
    const double tau = 540.0 / T;
    const Powers<-6, 2> t0(tau);
    double ideal_tau = 0.0;
    for (const Term& t : REGION2_IDEAL) {
        ideal_tau += t.n * t.J * t0[t.J - 1];
    }
    const double y = tau - 0.5;
    const Sums s = sums(REGION2_W, Powers<-1, 23>(pi), Powers<-1, 57>(y));
    // gamma_pi = 1/pi + y * sum n I pi^(I-1) y^(J-1), gamma_tau = ideal +
    // pi * sum n J ...
    return state_from(p, T, 1.0 + pi * (y * s.nI), tau * (ideal_tau + pi * s.nJ));
}

Saturation saturation(double T) {
    const double p = saturation_pressure(T);
    return {p, region1(p, T), region2(p, T)};
}

}  // namespace vaultmix::if97
