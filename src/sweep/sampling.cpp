// The Latin hypercube's permutations and values.
#include "sweep/sampling.hpp"

#include <bit>

#include "sweep/distributions.hpp"
#include "sweep/random.hpp"

namespace vaultmix::sweep {
namespace {

constexpr int ROUNDS = 6;

std::uint64_t low_bits(std::uint64_t x, int bits) { return x & ((std::uint64_t{1} << bits) - 1); }

// One pass of the Feistel network on `bits` bits (at most 64): the value
// split into a high part of `high` bits and the rest; each round moves the
// low part up and puts below it the high part mixed with a keyed hash of
// the low part, a bijection whatever the split.
std::uint64_t feistel(std::uint64_t x, int bits, std::uint64_t key) {
    int high = bits / 2;
    for (int round = 0; round < ROUNDS; ++round) {
        const int low = bits - high;  // both at most 32
        const std::uint64_t h = x >> low, l = low_bits(x, low);
        const std::uint64_t f = mix64(key ^ mix64(l + 0x9E3779B97F4A7C15ull * static_cast<std::uint64_t>(round + 1)));
        x = (l << high) | low_bits(h ^ f, high);
        high = low;
    }
    return x;
}

}  // namespace

std::uint64_t lhs_stratum(std::uint64_t seed, std::uint64_t draw, std::uint64_t n, std::uint64_t i) {
    const int bits = static_cast<int>(std::bit_width(n - 1));
    const std::uint64_t key = mix64(mix64(seed ^ 0x6C8E9CF570932BD5ull) + 0xD1B54A32D192ED03ull * (draw + 1));
    // i < n <= 2^bits: the walk stays in [0, 2^bits) and ends below n,
    // after fewer than two steps on average (n > 2^(bits - 1)).
    do {
        i = feistel(i, bits, key);
    } while (i >= n);
    return i;
}

double lhs_value(const Draw& draw, std::uint64_t stratum, std::uint64_t n, std::mt19937_64& g) {
    const double v = open_uniform01(g);
    if (draw.kind == Draw::Kind::choice) {
        using Wide = unsigned __int128;
        return draw.choices[static_cast<std::size_t>(Wide(stratum) * draw.choices.size() / n)];
    }
    const double u = (static_cast<double>(stratum) + v) / static_cast<double>(n);
    // Rounding of a stratum near 2^53 or above can reach 1: stay below it.
    return draw_quantile(draw, u < 1.0 ? u : 0x1.fffffffffffffp-1);
}

}  // namespace vaultmix::sweep
