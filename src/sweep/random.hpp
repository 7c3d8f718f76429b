// Portable random numbers for the Monte Carlo study: the 64-bit Mersenne
// twister, whose sequence the C++ standard fixes, and transforms of our own
// (the standard distributions differ between libraries).
#pragma once

#include <cstdint>
#include <random>

namespace vaultmix::sweep {

// The finaliser of SplitMix64: every input bit moves every output bit.
std::uint64_t mix64(std::uint64_t z);

// The generator of case `index` of a study with `seed`: seeded through a
// fixed 64-bit mix of both, the same on every machine.
std::mt19937_64 case_generator(std::uint64_t seed, std::uint64_t index);

// Uniform in [0, 1): the top 53 bits of one draw, times 2^-53.
double uniform01(std::mt19937_64& g);

// Standard normal by the Box-Muller transform on two uniform draws (the
// cosine branch only, so each call takes exactly two draws).
double standard_normal(std::mt19937_64& g);

// The largest magnitude standard_normal can return: the radius at the
// smallest uniform draw it takes the logarithm of, 2^-53.
extern const double LARGEST_NORMAL;

}  // namespace vaultmix::sweep
