// The IF97 saturation state at a temperature from a table of polynomials:
// the five figures of if97::saturation at a fraction of its cost. The
// table (model/if97_fast_table.inc) is written by vaultmix_sat_fit
// (validation/sat_fit.cpp) from if97::saturation itself.
#pragma once

#include "model/if97.hpp"

namespace vaultmix::if97 {

// The table's layout: SATURATION_FAST_INTERVALS intervals of equal width
// from SATURATION_FAST_FROM to SATURATION_FAST_TO (K), on each a polynomial
// of degree SATURATION_FAST_DEGREE for each figure. The generator and the
// tests read these; a change to them needs the table written again.
inline constexpr double SATURATION_FAST_FROM = 273.16;  // K, 0.01 degrees C
inline constexpr double SATURATION_FAST_TO = 623.15;    // K, 350 degrees C
inline constexpr int SATURATION_FAST_INTERVALS = 50;
inline constexpr int SATURATION_FAST_DEGREE = 9;

// The saturation state at T (K): p, then v and u of the liquid and of the
// vapour, as if97::saturation(T) gives them, each within a relative 1e-12
// of its value from 273.16 K to 623.15 K; the liquid's energy, which IF97
// puts at zero at the triple point (where its own evaluation scatters by
// some 4e-9 J/kg), within 1e-12 of the larger of its value and 1e4 J/kg.
// Outside that range each figure is the nearer end polynomial's, carried
// on up to one interval beyond the end and held there further out: finite
// for every T, infinities included, and not a number for a T that is not a
// number. No state: safe on any number of threads.
Saturation saturation_fast(double T);

}  // namespace vaultmix::if97
