// The saturation state from the table: the interval that holds T, the
// position u in it (-1 at its low edge, +1 at its high edge), then five
// polynomials in u. Each row of the table holds one power's coefficients
// of the five figures and a zero, so that three pairs of lanes carry the
// figures through the same operations (each lane rounds as the scalar
// operation would). The polynomials are summed by Estrin's scheme:
// neighbouring coefficients joined as c[2k] + c[2k+1] u, those results
// joined with u^2, then u^4 and u^8, which leaves four dependent steps in
// place of Horner's nine.
#include "model/if97_fast.hpp"

namespace vaultmix::if97 {
namespace {

constexpr int LANES = 6;  // p, liquid v and u, vapour v and u, zero
constexpr int TERMS = SATURATION_FAST_DEGREE + 1;
constexpr int INTERVALS = SATURATION_FAST_INTERVALS;

#include "model/if97_fast_table.inc"

static_assert(sizeof SATURATION_FAST_TABLE == sizeof(double) * INTERVALS * TERMS * LANES);

constexpr double PER_KELVIN = INTERVALS / (SATURATION_FAST_TO - SATURATION_FAST_FROM);

using Pair = double __attribute__((vector_size(16)));

// Two neighbouring lanes of a row (16-byte aligned: the table is, and a
// row is three pairs). GCC's vector types may alias their element type.
[[gnu::always_inline]] inline Pair load(const double* at) { return *reinterpret_cast<const Pair*>(at); }

// Estrin's scheme on the TERMS coefficients of one pair of lanes: first
// c[2k] + c[2k+1] u, then those joined in pairs with u^2, and so on.
[[gnu::always_inline]] inline Pair polynomial(const double (&rows)[TERMS][LANES], int lane, Pair u) {
    Pair a[(TERMS + 1) / 2];
#pragma GCC unroll 16
    for (int k = 0; 2 * k < TERMS; ++k) {
        a[k] = 2 * k + 1 < TERMS ? load(&rows[2 * k][lane]) + load(&rows[2 * k + 1][lane]) * u
                                 : load(&rows[2 * k][lane]);
    }
    Pair power = u * u;
#pragma GCC unroll 8
    for (int count = (TERMS + 1) / 2; count > 1; count = (count + 1) / 2) {
#pragma GCC unroll 8
        for (int k = 0; 2 * k < count; ++k) {
            a[k] = 2 * k + 1 < count ? a[2 * k] + a[2 * k + 1] * power : a[2 * k];
        }
        power = power * power;
    }
    return a[0];
}

// The five figures from interval i's polynomials at u.
[[gnu::always_inline]] inline Saturation evaluate(int i, double u) {
    const Pair uu = {u, u};
    const auto& rows = SATURATION_FAST_TABLE[i];
    const Pair p_vl = polynomial(rows, 0, uu);
    const Pair ul_vv = polynomial(rows, 2, uu);
    const Pair uv = polynomial(rows, 4, uu);
    return {p_vl[0], {p_vl[1], ul_vv[0]}, {ul_vv[1], uv[0]}};
}

// Below the range (and not a number) the first interval's polynomials,
// above it the last one's, at a position held within one interval beyond
// the end; not a number stays one.
[[gnu::noinline, gnu::cold]] Saturation beyond_the_range(double x) {
    x = x < -1.0 ? -1.0 : x;
    x = x > INTERVALS + 1.0 ? INTERVALS + 1.0 : x;
    const int i = x > 0.0 ? INTERVALS - 1 : 0;
    return evaluate(i, 2.0 * (x - i) - 1.0);
}

}  // namespace

Saturation saturation_fast(double T) {
    // The position in intervals from the low end.
    const double x = (T - SATURATION_FAST_FROM) * PER_KELVIN;
    if (x >= 0.0 && x < INTERVALS) [[likely]] {
        const int i = static_cast<int>(x);
        return evaluate(i, 2.0 * (x - i) - 1.0);
    }
    return beyond_the_range(x);
}

}  // namespace vaultmix::if97
