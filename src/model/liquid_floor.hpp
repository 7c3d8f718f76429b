// The densest liquid water of a given energy: along IAPWS-IF97's region 1
// (0.01 to 350 degrees C, up to 100 MPa) the smallest specific volume that
// liquid with a specific internal energy u can have. A released liquid of
// smaller volume is no water at all, whatever its pressure: the quick test
// that tells such a deck from a real one without solving for its state.
#pragma once

namespace vaultmix {

// The smallest specific volume (m3/kg) of region-1 liquid with specific
// internal energy u (J/kg): on the 100 MPa isobar, or, for energies above
// that isobar's at 350 degrees C, on the 350 degrees C isotherm. Not a
// number when no liquid of region 1 has the energy u (below the 100 MPa
// isobar's energy at the triple point, above the saturated liquid's at 350
// degrees C) or u is not finite. A few evaluations of region 1.
double liquid_volume_floor(double u);

// An upper bound of liquid_volume_floor(u) in a few operations, from its
// values tabulated at 33 energies on each boundary, joined by chords (the
// floor is convex on each, so a chord lies above it): a release at least
// this voluminous is water of some liquid state or none denser, and the
// floor need not be solved. Infinity where there is no floor or u is not
// finite. Within 2E-4 of the floor, much nearer on the isobar.
double liquid_volume_floor_bound(double u);

}  // namespace vaultmix
