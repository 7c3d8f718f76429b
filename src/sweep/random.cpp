/*
 * Seeds a Mersenne twister for each case from the study's seed and the case's index, so a case's
 * draws depend on those two alone, and turns its 64-bit outputs into uniform and standard normal
 * values with arithmetic fixed here.
 */
#include "sweep/random.hpp"

#include <cmath>

namespace vaultmix::sweep {

std::uint64_t mix64(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::mt19937_64 case_generator(std::uint64_t seed, std::uint64_t index) {
    return std::mt19937_64(mix64(mix64(seed) + 0x9E3779B97F4A7C15ull * (index + 1)));
}

double uniform01(std::mt19937_64& g) {
    // Shifting out 11 bits leaves 53, so the result is a multiple of 2^-53 and at most 1 - 2^-53.
    return static_cast<double>(g() >> 11) * 0x1.0p-53;
}

const double LARGEST_NORMAL = std::sqrt(-2.0 * std::log(0x1.0p-53));

double standard_normal(std::mt19937_64& g) {
    // 1 - u lies in (0, 1], so the logarithm is finite.
    const double u1 = 1.0 - uniform01(g);
    const double u2 = uniform01(g);
    constexpr double TWO_PI = 6.283185307179586476925;
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(TWO_PI * u2);
}

}  // namespace vaultmix::sweep
