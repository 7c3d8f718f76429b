// The distributions of a Monte Carlo study's draws: their forms on the
// command line, their inverse cumulative distribution functions (our own,
// the same on every machine), the values random sampling takes from a
// case's generator, and the least and greatest value each can give.
#pragma once

#include <random>
#include <string>
#include <string_view>

#include "sweep/study.hpp"

namespace vaultmix::sweep {

// The standard normal quantile for p in [0, 1] (Wichura's AS241, about
// 1e-16 relative): -inf at 0, +inf at 1.
double normal_quantile(double p);

// The standard normal cumulative distribution function.
double normal_cdf(double x);

// The value of `draw` at cumulative probability u in (0, 1): its inverse
// distribution function. A normal or lognormal draw's standard normal
// variate is held to +-LARGEST_NORMAL, the reach of random sampling, so
// both samplings can give the same values; a truncated normal stays
// strictly inside (A, B); a choice of n values gives value floor(u n).
double draw_quantile(const Draw& draw, double u);

// One value of `draw` from the case's generator, as random sampling takes
// it: uniform and normal as they always were (one uniform, or two by
// Box-Muller), lognormal through Box-Muller, the others through their
// inverse distribution function on one uniform draw.
double random_draw(const Draw& draw, std::mt19937_64& g);

// Uniform in (0, 1), never 0: the top 53 bits of one draw plus a half, times 2^-53.
double open_uniform01(std::mt19937_64& g);

// The least and greatest value `draw` can give under either sampling.
void draw_reach(const Draw& draw, double& low, double& high);

// Whether `text` is one of the distributions' forms (NAME:...).
bool is_distribution(std::string_view text);

}  // namespace vaultmix::sweep
