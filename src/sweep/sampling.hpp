// Latin hypercube sampling: each drawn variable's range cut into N strata
// of equal probability (N the study's cases), each stratum taken by exactly
// one case. Which stratum case i takes is a pseudorandom permutation of
// [0, N) keyed by the seed and the draw, computed for i alone (no table),
// so a case's values depend only on the seed, N, the draw and the index,
// and any slice of the cases gives the rows the whole study gives.
#pragma once

#include <cstdint>
#include <random>

#include "sweep/study.hpp"

namespace vaultmix::sweep {

// The image of i < n under the permutation of [0, n) keyed by (seed, draw):
// a keyed Feistel network on the next power of two, walked until it lands
// below n.
std::uint64_t lhs_stratum(std::uint64_t seed, std::uint64_t draw, std::uint64_t n, std::uint64_t i);

// The value of `draw` in `stratum` of n: a uniform position inside the
// stratum from the case's generator `g` (one draw), through the inverse
// distribution function. A choice of m values gives stratum s its value
// floor(s m / n), so each value takes n/m strata, rounded up or down.
double lhs_value(const Draw& draw, std::uint64_t stratum, std::uint64_t n, std::mt19937_64& g);

}  // namespace vaultmix::sweep
